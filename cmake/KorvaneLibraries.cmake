# korvane_public_headers(<target>)
#
# A library shows the targets that link it its own headers and nothing else.
# Its headers (the .h files among its sources) are linked, under their folder's
# name, into ${CMAKE_BINARY_DIR}/include/<target>/, and only that folder is on
# the library's public include path: "catalog/SessionRecord.h" is found by a
# target that links korvane_catalog and by no other. The links are made anew at
# every configure, so a header taken out of a library's sources is gone too.
function(korvane_public_headers target)
    set(root ${CMAKE_BINARY_DIR}/include/${target})
    file(REMOVE_RECURSE ${root})
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.h$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE
                   OUTPUT_VARIABLE header)
        cmake_path(RELATIVE_PATH header BASE_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE relative)
        cmake_path(GET relative PARENT_PATH folder)
        file(MAKE_DIRECTORY ${root}/${folder})
        file(CREATE_LINK ${header} ${root}/${relative} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# The fixtures of tests/ (tests/common, tests/e2e, ...) for the tests and benchmarks,
# included as "tests/common/SessionTreeRows.h" without the whole source tree on
# their include path.
set(KORVANE_TEST_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include/tests)
file(MAKE_DIRECTORY ${KORVANE_TEST_INCLUDE_DIR})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/tests ${KORVANE_TEST_INCLUDE_DIR}/tests SYMBOLIC)
