# The browser build (emscripten): what the desktop build finds as Debian packages, made here instead.
#
# - Header-only libraries (glm, nlohmann-json, fmt, CLI11, stb) from copies of their Debian folders in the
#   build tree: /usr/include itself must never reach emscripten's compiler (its glibc headers would shadow
#   emscripten's own libc).
# - Bullet and Recast/Detour built from their upstream sources at the versions of Debian's packages,
#   fetched at a fixed tag or commit, or taken from a folder: -DSKYCROWD_THIRD_PARTY_DIR=DIR (holding
#   bullet3-3.24/ and recastnavigation-e75adf8/), or FETCHCONTENT_SOURCE_DIR_BULLET3 / _RECAST each.
# - libc++ 14 has coroutines only as <experimental/coroutine>: a header named <coroutine> brings them in.
include(FetchContent)

set(SKYCROWD_THIRD_PARTY_DIR "" CACHE PATH
  "A folder with the sources of bullet3-3.24/ and recastnavigation-e75adf8/ (for a machine without network)")
set(SKYCROWD_WEB_HEADERS_FROM "/usr/include" CACHE PATH "Where the header-only libraries are copied from")

# 1. Flags for everything, third-party sources too.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
add_compile_definitions(FMT_HEADER_ONLY)

# 2. Copies of the header-only libraries, and the coroutine header.
set(skycrowd_web_include ${CMAKE_BINARY_DIR}/web-include)
foreach(lib glm nlohmann fmt CLI stb)
  if(NOT EXISTS ${SKYCROWD_WEB_HEADERS_FROM}/${lib})
    message(FATAL_ERROR "The browser build copies the headers of ${lib} from ${SKYCROWD_WEB_HEADERS_FROM}/${lib}, "
      "which is missing: install its Debian package (scripts/web.sh does)")
  endif()
  if(NOT EXISTS ${skycrowd_web_include}/${lib})
    file(COPY ${SKYCROWD_WEB_HEADERS_FROM}/${lib} DESTINATION ${skycrowd_web_include})
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/web-include/coroutine ${skycrowd_web_include}/coroutine COPYONLY)

add_library(skycrowd_web_headers INTERFACE)
target_include_directories(skycrowd_web_headers SYSTEM INTERFACE ${skycrowd_web_include})
target_compile_options(skycrowd_web_headers INTERFACE -Wno-deprecated-experimental-coroutine)
# The names the desktop's packages give these libraries, so that the folders' lists read the same.
foreach(name glm::glm nlohmann_json::nlohmann_json fmt::fmt CLI11::CLI11)
  add_library(${name} ALIAS skycrowd_web_headers)
endforeach()
set(STB_INCLUDE_DIR ${skycrowd_web_include}/stb)

# 3. Bullet 3.24 and Recast/Detour e75adf8 (the versions of Debian 12's libbullet-dev and librecast-dev).
if(SKYCROWD_THIRD_PARTY_DIR)
  foreach(pair "BULLET3;bullet3-3.24" "RECAST;recastnavigation-e75adf8")
    list(GET pair 0 name)
    list(GET pair 1 folder)
    if(NOT EXISTS ${SKYCROWD_THIRD_PARTY_DIR}/${folder})
      message(FATAL_ERROR "SKYCROWD_THIRD_PARTY_DIR: ${SKYCROWD_THIRD_PARTY_DIR}/${folder} is missing")
    endif()
    set(FETCHCONTENT_SOURCE_DIR_${name} ${SKYCROWD_THIRD_PARTY_DIR}/${folder} CACHE PATH "" FORCE)
  endforeach()
endif()
# SOURCE_SUBDIR names no folder: the libraries' own CMake builds (demos, tests, extras) are not used; the
# targets below build only what the game links.
FetchContent_Declare(bullet3
  URL https://github.com/bulletphysics/bullet3/archive/3.24.tar.gz
  URL_HASH SHA256=6b1e987d6f8156fa8a6468652f4eaad17b3e11252c9870359e5bca693e35780b
  SOURCE_SUBDIR none)
FetchContent_Declare(recast
  GIT_REPOSITORY https://github.com/recastnavigation/recastnavigation.git
  GIT_TAG e75adf86f91eb3082220085e42dda62679f9a3ea
  SOURCE_SUBDIR none)
FetchContent_MakeAvailable(bullet3 recast)

file(GLOB_RECURSE skycrowd_bullet_sources ${bullet3_SOURCE_DIR}/src/LinearMath/*.cpp
  ${bullet3_SOURCE_DIR}/src/BulletCollision/*.cpp ${bullet3_SOURCE_DIR}/src/BulletDynamics/*.cpp)
if(NOT skycrowd_bullet_sources)
  message(FATAL_ERROR "No Bullet sources under ${bullet3_SOURCE_DIR}/src")
endif()
# What the game never uses: multibodies, vehicles, the character controller, GImpact meshes, the MLCP
# solvers, and the multithreaded world with its task scheduler (the page has no threads; btThreads.cpp
# stays, built without BT_THREADSAFE: one thread).
list(FILTER skycrowd_bullet_sources EXCLUDE REGEX
  "/(Featherstone|Vehicle|Character|Gimpact|MLCPSolvers|TaskScheduler)/|Mt\\.cpp$")
add_library(skycrowd_bullet STATIC ${skycrowd_bullet_sources})
target_include_directories(skycrowd_bullet SYSTEM PUBLIC ${bullet3_SOURCE_DIR}/src)
target_compile_options(skycrowd_bullet PRIVATE -w)

# Debian installs Recast's headers in one folder, recastnavigation/: the same here.
set(skycrowd_recast_include ${CMAKE_BINARY_DIR}/recast-include)
set(skycrowd_recast_sources "")
foreach(part Recast Detour DetourCrowd DetourTileCache DebugUtils)
  file(GLOB headers ${recast_SOURCE_DIR}/${part}/Include/*.h)
  file(COPY ${headers} DESTINATION ${skycrowd_recast_include}/recastnavigation)
  file(GLOB sources ${recast_SOURCE_DIR}/${part}/Source/*.cpp)
  list(APPEND skycrowd_recast_sources ${sources})
endforeach()
if(NOT skycrowd_recast_sources)
  message(FATAL_ERROR "No Recast/Detour sources under ${recast_SOURCE_DIR}")
endif()
add_library(skycrowd_recast STATIC ${skycrowd_recast_sources})
target_include_directories(skycrowd_recast SYSTEM PUBLIC ${skycrowd_recast_include}
  ${skycrowd_recast_include}/recastnavigation)
target_compile_options(skycrowd_recast PRIVATE -w)
