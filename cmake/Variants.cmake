# Build variants: pick one with -DVORNIK_SANITIZE=address|thread (address brings undefined too).
# Release and Debug come from CMAKE_BUILD_TYPE.
set(VORNIK_SANITIZE "" CACHE STRING "Sanitizer variant: empty, address or thread")
set_property(CACHE VORNIK_SANITIZE PROPERTY STRINGS "" address thread)

if(VORNIK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(VORNIK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VORNIK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VORNIK_SANITIZE must be empty, address or thread")
endif()

# How many times slower than a release build the programs run in this variant. The tests'
# deadlines (ctest's time-outs, the end-to-end scripts' waits) are multiplied by it, so that a
# slowed program is given its time without every build waiting as long for a broken one.
if(VORNIK_SANITIZE STREQUAL "thread")
  set(slowdown 10)
elseif(VORNIK_SANITIZE STREQUAL "address")
  set(slowdown 3)
else()
  set(slowdown 1)
endif()
set(VORNIK_TEST_SLOWDOWN ${slowdown} CACHE STRING "Factor on the tests' deadlines for this variant")

# What every test needs around it, so that plain `ctest` passes in any build folder and from any
# shell or IDE: the Qt tests draw off screen, whatever display the caller has; the deadlines know
# the variant's slowdown; under the thread sanitizer, Qt's own uninstrumented frames are
# suppressed.
set(VORNIK_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen" "VORNIK_TEST_SLOWDOWN=${VORNIK_TEST_SLOWDOWN}")
if(VORNIK_SANITIZE STREQUAL "thread")
  list(APPEND VORNIK_TEST_ENVIRONMENT
       "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
endif()

# ctest's time-out for a test that takes up to `seconds` in a release build, in this variant.
function(vornik_test_timeout out seconds)
  math(EXPR scaled "${seconds} * ${VORNIK_TEST_SLOWDOWN}")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()

# Every test target gets the same discovery settings and environment; sanitizer runs are slower.
function(vornik_add_test target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
  # The shared test helpers (temporary root, polling, fakes) are included as "platform/...".
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  include(GoogleTest)
  # The test names are GoogleTest's own: a parameterised case is named by its suite's name
  # generator, never by the bytes of its value (which change with every build).
  vornik_test_timeout(timeout 120)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES TIMEOUT ${timeout})
  # gtest_discover_tests writes each word of a property's value as a word of its own, so that an
  # environment of several variables would keep only the first; it is set here, on the list of
  # tests the discovery leaves behind, as one value.
  set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake")
  file(WRITE "${environment_file}"
       "if(${target}_TESTS)\n"
       "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${VORNIK_TEST_ENVIRONMENT}]==])\n"
       "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()
