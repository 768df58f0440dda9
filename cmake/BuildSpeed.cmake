# What keeps a build from nothing short on a two-core machine without a compiler cache: fewer,
# larger translation units, a fast linker and line-table debug information.

# Sources of a target are compiled in batches: the Qt, FFmpeg, OpenCV and JSON headers that every
# file includes are parsed, and their templates instantiated, once a batch instead of once a file.
# Even with those headers precompiled a batch costs several seconds before its first line (gcc
# loads the header and instantiates the templates it left pending), so a target is one batch:
# a library's sources in one batch took half the processor time of the same in batches of eight.
option(TESSARY_UNITY_BUILD "Compile each target's sources in batches" ON)
set(TESSARY_UNITY_BATCH_SIZE 64 CACHE STRING "Sources per batch when TESSARY_UNITY_BUILD is on")
if(TESSARY_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TESSARY_UNITY_BATCH_SIZE})
endif()

# mold links the application and the test executables in a fraction of ld.bfd's time; lld is the
# next choice. Either is a Debian package (scripts/setup-deps.sh installs mold).
find_program(TESSARY_MOLD mold)
find_program(TESSARY_LLD ld.lld)
if(TESSARY_MOLD)
  add_link_options(-fuse-ld=mold)
elseif(TESSARY_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Line tables are enough for a backtrace with file and line; full debug information made the
# application a 242 MB binary and every link and object write several times heavier. A build for
# a debugger asks for -DCMAKE_BUILD_TYPE=Debug.
add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)

# tessary_compile_alone(target files...): sources whose C headers define macros or typedefs that
# break the files batched after them (Xlib's Status, None and Bool; sphinxbase's int64 against
# OpenCV's) are compiled on their own.
function(tessary_compile_alone target)
  set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# tessary_precompile_libraries(OWN targets... SHARED targets... VIEWS targets...): the Qt, JSON and
# standard headers that nearly every library source includes are precompiled instead of parsed once
# a batch (they were more than half of a batch's time). Precompiling them costs as much as a batch,
# so libraries whose flags agree share one: the first of SHARED precompiles them and the others
# reuse its header, the first of VIEWS does the same with the Qt Quick headers added for the
# views' libraries, and each of OWN precompiles its own: gcc takes a precompiled header only where
# every macro defined when it was made is defined alike (of the other libraries only the views',
# through the shared chrome, link Qt Widgets and define QT_WIDGETS_LIB).
# OpenCV, FFmpeg and the C headers of the sound and display servers stay out: their macros and
# typedefs clash with each other in the files that tessary_compile_alone keeps apart.
option(TESSARY_PRECOMPILED_HEADERS "Precompile the headers every library source includes" ON)
set(TESSARY_LIBRARY_PCH_HEADERS
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QImage> <QList> <QObject> <QPointF>
  <QRectF> <QSize> <QString> <QStringList> <QTimer> <QUrl> <QVariant> <QVariantMap>
  <nlohmann/json.hpp>
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstring> <functional> <map> <memory>
  <mutex> <optional> <span> <string> <string_view> <thread> <utility> <vector>)
set(TESSARY_VIEW_PCH_HEADERS <QQmlEngine> <QQuickItem> <QQuickWindow>)
# The first of `targets` precompiles `headers`, the others reuse its precompiled header.
function(tessary_share_precompiled_headers headers targets)
  list(POP_FRONT targets first)
  target_precompile_headers(${first} PRIVATE ${headers})
  foreach(target ${targets})
    target_precompile_headers(${target} REUSE_FROM ${first})
  endforeach()
endfunction()
# Each source of a library includes the moc output of its header at its end, so that code is
# compiled in the source's batch, where its headers are parsed already; what AUTOMOC leaves for its
# own file (nothing) compiles without the precompiled header, whose loading and template
# instantiations alone take several seconds a file.
function(tessary_moc_without_pch target)
  get_target_property(dir ${target} BINARY_DIR)
  set_source_files_properties(${dir}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
function(tessary_precompile_libraries)
  if(NOT TESSARY_PRECOMPILED_HEADERS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "OWN;SHARED;VIEWS" ${ARGN})
  foreach(target ${ARG_OWN} ${ARG_SHARED} ${ARG_VIEWS})
    tessary_moc_without_pch(${target})
  endforeach()
  foreach(target ${ARG_OWN})
    target_precompile_headers(${target} PRIVATE ${TESSARY_LIBRARY_PCH_HEADERS})
  endforeach()
  tessary_share_precompiled_headers("${TESSARY_LIBRARY_PCH_HEADERS}" "${ARG_SHARED}")
  tessary_share_precompiled_headers("${TESSARY_LIBRARY_PCH_HEADERS};${TESSARY_VIEW_PCH_HEADERS}" "${ARG_VIEWS}")
endfunction()

# tessary_precompile_qml_plugins(modules...): the QML plugin of each module (its plugin class and
# the source that imports it, two generated files of a few lines) spent several seconds each on
# parsing Qt's plugin headers; they share one precompiled header of those instead.
function(tessary_precompile_qml_plugins)
  if(NOT TESSARY_PRECOMPILED_HEADERS)
    return()
  endif()
  set(targets)
  foreach(module ${ARGN})
    list(APPEND targets ${module}plugin ${module}plugin_init)
  endforeach()
  foreach(target ${targets})
    tessary_moc_without_pch(${target})
  endforeach()
  tessary_share_precompiled_headers("<QtQml/qqmlextensionplugin.h>;<QtPlugin>" "${targets}")
endfunction()

# tessary_lean_moc(): every AUTOMOC target below this folder runs moc through cmake/moc.sh.in, which
# gives moc the include folders of Qt and of the project only. Called once every target exists.
option(TESSARY_LEAN_MOC "Run moc without the include folders outside Qt and the project" ON)
function(tessary_lean_moc)
  if(NOT TESSARY_LEAN_MOC)
    return()
  endif()
  get_target_property(TESSARY_MOC Qt6::moc LOCATION)
  get_target_property(qt_dirs Qt6::Core INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir ${qt_dirs})
    if(EXISTS ${dir}/QtCore/qglobal.h)
      set(TESSARY_QT_HEADERS ${dir})
    endif()
  endforeach()
  if(NOT TESSARY_MOC OR NOT TESSARY_QT_HEADERS)
    return()
  endif()
  set(wrapper ${PROJECT_BINARY_DIR}/tessary-moc.sh)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/moc.sh.in ${wrapper} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(dirs ${PROJECT_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${wrapper})
      endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
  endwhile()
endfunction()
