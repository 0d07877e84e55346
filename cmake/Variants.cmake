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

# What every test needs around it, so that plain `ctest` passes in any build folder and from any
# shell or IDE: the Qt tests draw off screen, whatever display the caller has; under the thread
# sanitizer, Qt's own uninstrumented frames are suppressed.
set(VORNIK_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
if(VORNIK_SANITIZE STREQUAL "thread")
  list(APPEND VORNIK_TEST_ENVIRONMENT
       "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
endif()

# Every test target gets the same discovery settings and environment; sanitizer runs are slower.
function(vornik_add_test target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
  # The shared test helpers (temporary root, polling, fakes) are included as "platform/...".
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  include(GoogleTest)
  # The test names are GoogleTest's own: a parameterised case is named by its suite's name
  # generator, never by the bytes of its value (which change with every build).
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
                       PROPERTIES TIMEOUT 120 ENVIRONMENT "${VORNIK_TEST_ENVIRONMENT}")
endfunction()
