# cmake -D EXE=... -D OUT=... -D SERIAL=... -D RECORDING=... -D SESSION=... -D VIEWS=... -D SHARED=...
#   [-D OFFSCREEN=ON]
#   -P TestList.cmake
# Lists the tests of one test executable (a single run of --gtest_list_tests) and writes the CTest
# file that adds them: one CTest test per test suite and group, run in one process of the
# executable. Starting a test process (some 200 shared libraries, a Qt application, for the views
# an X server of its own) cost more than most tests take, and a process for each test started 886
# of them. The groups are gtest filters of positive patterns ("Suite.*:*Sound*",
# tessary_add_test_executable in tests/CMakeLists.txt); a test belongs to the first that matches of
# SERIAL, RECORDING, SESSION, SHARED and VIEWS, else to the ordinary tests; one of SHARED that VIEWS also
# names keeps the display of its own that VIEWS gives. A suite's tests of one group run
# together under the suite's name, prefixed "serial.", "recording." or "shared." for those groups;
# gtest's output names a failing test (ctest --output-on-failure shows it), and the executable runs
# a single test with --gtest_filter=Suite.Test.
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

foreach(group SERIAL RECORDING SESSION SHARED VIEWS)
  filter_regex("${${group}}" ${group}_regex)
endforeach()

# Each group's run: its name prefix and CTest properties.
# Given a resource file (scripts/run-tests.sh writes one), CTest runs at most as many of the
# other runs as there are processors, and the recordings, which spend most of their time waiting
# on real time, in a slot of their own beside them: "-j" counts that slot too. Without one
# CTest leaves RESOURCE_GROUPS out and "-j" alone limits the runs.
set(SERIAL_prefix "serial.")
set(SERIAL_properties "RUN_SERIAL TRUE RESOURCE_GROUPS processors:1 ENVIRONMENT TESSARY_SERIAL_TEST=1")
set(RECORDING_prefix "recording.")
set(RECORDING_properties
  "RESOURCE_LOCK recording RESOURCE_GROUPS recordings:1 ENVIRONMENT [==[TESSARY_SERIAL_TEST=1;TESSARY_OWN_DISPLAY=1;TESSARY_OWN_SOUND_SERVER=1]==]")
# A desktop session of its own that the test waits on in real time, recording nothing: one at a
# time, in a slot of its own beside the recordings and the other runs ("-j" counts it too), with
# the recordings' display, sound server and permission to run (TESSARY_SERIAL_TEST=1).
set(SESSION_prefix "session.")
set(SESSION_properties
  "RESOURCE_LOCK session RESOURCE_GROUPS sessions:1 ENVIRONMENT [==[TESSARY_SERIAL_TEST=1;TESSARY_OWN_DISPLAY=1;TESSARY_OWN_SOUND_SERVER=1]==]")
set(SHARED_prefix "shared.")
set(SHARED_properties "RESOURCE_LOCK shared_test_services RESOURCE_GROUPS processors:1")
# A view test that also uses the shared sound server or pointer: its own display, and the lock.
set(SHARED_VIEWS_prefix "shared.")
set(SHARED_VIEWS_properties
  "RESOURCE_LOCK shared_test_services RESOURCE_GROUPS processors:1 ENVIRONMENT TESSARY_OWN_DISPLAY=1")
set(VIEWS_prefix "")
set(VIEWS_properties "RESOURCE_GROUPS processors:1 ENVIRONMENT TESSARY_OWN_DISPLAY=1")
set(ORDINARY_prefix "")
set(ORDINARY_properties "RESOURCE_GROUPS processors:1")
# OFFSCREEN: the executable's tests never connect to an X server (see tessary_add_test_executable).
set(offscreen_properties "")
if(OFFSCREEN)
  set(offscreen_properties "ENVIRONMENT_MODIFICATION QT_QPA_PLATFORM=set:offscreen")
endif()

# The runs in the order of the listing: "<group>|<suite>" once each, and for each its tests.
set(runs)
set(suite "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    continue()
  endif()
  string(STRIP "${line}" test)
  if(test STREQUAL "" OR suite STREQUAL "")
    continue()
  endif()
  set(full "${suite}.${test}")
  set(group ORDINARY)
  foreach(candidate SERIAL RECORDING SESSION SHARED VIEWS)
    if(${candidate}_regex AND full MATCHES "${${candidate}_regex}")
      set(group ${candidate})
      break()
    endif()
  endforeach()
  if(group STREQUAL "SHARED" AND VIEWS_regex AND full MATCHES "${VIEWS_regex}")
    set(group SHARED_VIEWS)
  endif()
  # A recording test runs on its own: each starts its own session and records for a while, so
  # the process it saves is little, and CTest can place the recordings of one suite (the roads
  # of a parameterised test) among the other suites' runs and tell which one failed.
  if(group STREQUAL "RECORDING" OR group STREQUAL "SESSION")
    set(run "${group}|${full}")
  else()
    set(run "${group}|${suite}")
  endif()
  if(NOT run IN_LIST runs)
    list(APPEND runs "${run}")
  endif()
  list(APPEND "tests_${run}" "${full}")
  if(NOT DEFINED "count_${suite}")
    set("count_${suite}" 0)
  endif()
  math(EXPR "count_${suite}" "${count_${suite}} + 1")
endforeach()

set(script "")
set(names)
foreach(run IN LISTS runs)
  string(REPLACE "|" ";" parts "${run}")
  list(GET parts 0 group)
  list(GET parts 1 suite)
  list(LENGTH "tests_${run}" count)
  # The whole suite by its pattern, a part of it by its tests' names.
  if(DEFINED count_${suite} AND count EQUAL count_${suite})
    set(filter "${suite}.*")
  else()
    list(JOIN "tests_${run}" ":" filter)
  endif()
  set(name "${${group}_prefix}${suite}")
  if(name IN_LIST names)
    string(TOLOWER "${group}" lower)
    string(APPEND name ".${lower}")
  endif()
  list(APPEND names "${name}")
  # Five minutes for a test alone, a minute more for each further test of the run.
  math(EXPR timeout "300 + 60 * (${count} - 1)")
  # The recordings and sessions start first (they are the longest and wait on each other), then
  # the runs with the most tests, so that no long run is left for the end with one processor idle.
  if(group STREQUAL "RECORDING" OR group STREQUAL "SESSION")
    math(EXPR cost "1000 + ${count}")
  else()
    set(cost ${count})
  endif()
  string(APPEND script
    "add_test([==[${name}]==] [==[${EXE}]==] [==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${DIR}]==] "
    "SKIP_RETURN_CODE 77 TIMEOUT ${timeout} COST ${cost} ${${group}_properties} ${offscreen_properties})\n")
endforeach()
file(WRITE "${OUT}" "${script}")
