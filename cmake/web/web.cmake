# The web build's side of the top-level list: the header-only libraries come from the machine's
# own packages, through a folder that holds only them (the machine's whole include folder would
# put its C library in front of the browser's); the rest was built by tools/web into the prefix
# on CMAKE_PREFIX_PATH. The browser build has no threads (see apps/web/README.md).

set(qv_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${qv_host_headers})
foreach(dir nlohmann glm)
    if(NOT EXISTS /usr/include/${dir})
        message(FATAL_ERROR "/usr/include/${dir} is missing: tools/setup installs it")
    endif()
    file(CREATE_LINK /usr/include/${dir} ${qv_host_headers}/${dir} SYMBOLIC)
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${qv_host_headers})
add_library(glm::glm INTERFACE IMPORTED)
target_include_directories(glm::glm INTERFACE ${qv_host_headers})
add_library(Threads::Threads INTERFACE IMPORTED)

# The coroutine header this C++ library lacks (see the header).
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/include)
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
