# cmake -D EXE=... -D OUT=... -D SERIAL=... -D RECORDING=... -D VIEWS=... -D SHARED=... -P TestList.cmake
# Lists the tests of one test executable (a single run of --gtest_list_tests) and writes the CTest
# file that adds each of them, with the properties of its group (tessary_add_test_executable in
# tests/CMakeLists.txt). The groups are gtest filters of positive patterns ("Suite.*:*Sound*"); a
# test belongs to the first that matches of SERIAL, RECORDING, SHARED and VIEWS, else to the
# ordinary tests.
cmake_minimum_required(VERSION 3.25)

# A regular expression for a gtest filter's patterns, "" for none.
function(filter_regex filter out)
  set(alternatives)
  string(REPLACE ":" ";" patterns "${filter}")
  foreach(pattern IN LISTS patterns)
    if(pattern STREQUAL "")
      continue()
    endif()
    string(REGEX REPLACE "([][.+^$()|\\\\{}])" "\\\\\\1" pattern "${pattern}")
    string(REPLACE "*" ".*" pattern "${pattern}")
    string(REPLACE "?" "." pattern "${pattern}")
    list(APPEND alternatives "${pattern}")
  endforeach()
  if(alternatives)
    list(JOIN alternatives "|" joined)
    set(${out} "^(${joined})$" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${DIR}" TIMEOUT 60
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "Listing the tests of ${EXE} failed (${result}):\n${listing}\n${errors}")
endif()

foreach(group SERIAL RECORDING SHARED VIEWS)
  filter_regex("${${group}}" ${group}_regex)
endforeach()

set(script "")
set(suite "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ].*\\.)$")
    set(suite "${CMAKE_MATCH_1}")
    continue()
  endif()
  string(STRIP "${line}" test)
  if(test STREQUAL "" OR suite STREQUAL "")
    continue()
  endif()
  set(full "${suite}${test}")
  set(prefix "")
  set(properties "")
  if(SERIAL_regex AND full MATCHES "${SERIAL_regex}")
    set(prefix "serial.")
    set(properties "RUN_SERIAL TRUE ENVIRONMENT TESSARY_SERIAL_TEST=1")
  elseif(RECORDING_regex AND full MATCHES "${RECORDING_regex}")
    set(prefix "recording.")
    set(properties "COST 1000 RESOURCE_LOCK recording ENVIRONMENT [==[TESSARY_SERIAL_TEST=1;TESSARY_OWN_DISPLAY=1;TESSARY_OWN_SOUND_SERVER=1]==]")
  elseif(SHARED_regex AND full MATCHES "${SHARED_regex}")
    set(properties "RESOURCE_LOCK shared_test_services")
  elseif(VIEWS_regex AND full MATCHES "${VIEWS_regex}")
    set(properties "ENVIRONMENT TESSARY_OWN_DISPLAY=1")
  endif()
  string(APPEND script
    "add_test([==[${prefix}${full}]==] [==[${EXE}]==] [==[--gtest_filter=${full}]==] --gtest_also_run_disabled_tests)\n"
    "set_tests_properties([==[${prefix}${full}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==] "
    "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==] TIMEOUT 300 ${properties})\n")
endforeach()
file(WRITE "${OUT}" "${script}")
