# Warnings for our own code, and a warning there fails the build.
#
#   zen_enable_warnings()
#     Called once at the end of the top-level CMakeLists.txt, when every target
#     exists. Every target whose CMakeLists.txt lies in this repository gets the
#     flags, so third-party code added from outside it (GoogleTest) keeps its
#     own. They are added to the targets rather than set on the directories
#     because a target may replace its inherited options (png_bench drops the
#     sanitizers that way). Only C and C++ get them: windres compiles the
#     resources with the same options.

set(ZEN_WARNING_FLAGS -Wall -Wextra -Wshadow)

function(zen_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    cmake_path(IS_PREFIX CMAKE_SOURCE_DIR ${sub} NORMALIZE ours)
    if(ours)
      zen_collect_targets(${sub} sub_targets)
      list(APPEND targets ${sub_targets})
    endif()
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(zen_enable_warnings)
  zen_collect_targets(${CMAKE_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:C,CXX>:${ZEN_WARNING_FLAGS}>")
      # -Werror; `cmake --compile-no-warning-as-error` turns it off for a local build.
      set_property(TARGET ${target} PROPERTY COMPILE_WARNING_AS_ERROR ON)
    endif()
  endforeach()
endfunction()
