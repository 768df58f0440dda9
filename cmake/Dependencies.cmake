# Every external library the project builds against, found once here.
find_package(PkgConfig REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Concurrent Network Qml Quick QuickControls2 QuickTest Svg Test)
# The alert sound only (QApplication::beep).
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
find_package(nlohmann_json 3.11 REQUIRED)
# OpenCV's own CMake package comes only with the full libopencv-dev; the modules we use are found
# directly so that the per-module Debian packages suffice.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
add_library(tessary_opencv INTERFACE)
target_include_directories(tessary_opencv SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
foreach(module core imgproc objdetect imgcodecs)
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  target_link_libraries(tessary_opencv INTERFACE ${OPENCV_${module}_LIBRARY})
endforeach()
find_package(Threads REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswscale libswresample libavfilter)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# Screen capture on Wayland: the desktop portal hands out PipeWire video nodes.
pkg_check_modules(PIPEWIRE REQUIRED IMPORTED_TARGET libpipewire-0.3)
# tessary_drop_reentrant(targets...): pkg-config flags of a library that only define _REENTRANT
# (-D_REENTRANT, or -pthread when compiling) are dropped from its imported target. Under g++ the
# macro changes nothing (its _GNU_SOURCE already selects a newer POSIX in glibc's features.h), but
# it made its users' flags differ from the other libraries', so that they could not share the
# precompiled headers (cmake/BuildSpeed.cmake). Linking keeps -pthread.
function(tessary_drop_reentrant)
  foreach(target ${ARGN})
    get_target_property(options ${target} INTERFACE_COMPILE_OPTIONS)
    if(options)
      list(REMOVE_ITEM options -D_REENTRANT -pthread)
      set_target_properties(${target} PROPERTIES INTERFACE_COMPILE_OPTIONS "${options}")
    endif()
  endforeach()
endfunction()
tessary_drop_reentrant(PkgConfig::PULSE PkgConfig::PIPEWIRE)
pkg_check_modules(LIBARCHIVE REQUIRED IMPORTED_TARGET libarchive)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
# On-device analysis: text recognition and speech recognition.
pkg_check_modules(TESSERACT REQUIRED IMPORTED_TARGET tesseract lept)
# Debian's sphinxbase.pc names an include folder that the package does not ship, which an
# imported target refuses; the folders that exist are kept.
pkg_check_modules(POCKETSPHINX REQUIRED pocketsphinx sphinxbase)
add_library(tessary_pocketsphinx INTERFACE)
foreach(dir ${POCKETSPHINX_INCLUDE_DIRS})
  if(EXISTS ${dir})
    target_include_directories(tessary_pocketsphinx SYSTEM INTERFACE ${dir})
  endif()
endforeach()
target_link_libraries(tessary_pocketsphinx INTERFACE ${POCKETSPHINX_LINK_LIBRARIES})
pkg_check_modules(XCURSOR REQUIRED IMPORTED_TARGET xcursor x11)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET
  xcb xcb-shm xcb-xfixes xcb-composite xcb-randr xcb-xinput xcb-xtest xcb-image xcb-screensaver)
if(TESSARY_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TESSARY_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
set(CMAKE_AUTOMOC ON)
