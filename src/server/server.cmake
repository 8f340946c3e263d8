# The online boards: the identity backend (libsodium), the board server (libpq, cpp-httplib) and
# its tests against a throwaway PostgreSQL cluster (scripts/pg-cluster).

pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(nlohmann_json REQUIRED)
find_package(CLI11 REQUIRED)

pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)

mervola_library(mervola_sodium DIRS backends/sodium)
target_link_libraries(mervola_sodium PUBLIC mervola_engine PRIVATE PkgConfig::SODIUM)

# The game's side: the online game services (libcurl), which the app wraps around the local
# ones when a server is configured.
mervola_library(mervola_curl DIRS backends/curl)
target_link_libraries(mervola_curl PUBLIC mervola_engine
                      PRIVATE PkgConfig::CURL nlohmann_json::nlohmann_json Threads::Threads)
target_link_libraries(mervola_app PUBLIC mervola_curl mervola_sodium nlohmann_json::nlohmann_json)
# The app goes online only where this client is built (not in the browser build).
target_compile_definitions(mervola_app PRIVATE MERVOLA_ONLINE=1)

# The server replays games with the game's own engine, rules and headless backends (the app's
# Session), so it ranks a game by the rules that played it.
mervola_library(mervola_server DIRS server)
target_link_libraries(mervola_server PUBLIC mervola_app mervola_sodium
                      PRIVATE PkgConfig::LIBPQ PkgConfig::HTTPLIB nlohmann_json::nlohmann_json
                      Threads::Threads)

add_executable(mervola-boards ${CMAKE_SOURCE_DIR}/src/mervola_boards.cpp)
target_compile_options(mervola-boards PRIVATE ${MERVOLA_WARNINGS})
target_link_libraries(mervola-boards PRIVATE mervola_server CLI11::CLI11)
set_target_properties(mervola-boards PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The tests: a cluster started by scripts/pg-cluster before them (a CTest fixture) and removed
# after; each test makes a database of its own in it. The cluster lives under /tmp, which the
# server's user (mervola-pg when the tests run as root) can reach wherever the build is.
string(MD5 MERVOLA_PG_TAG "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${MERVOLA_PG_TAG}" 0 10 MERVOLA_PG_TAG)
set(MERVOLA_PG_DIR /tmp/mervola-pg-${MERVOLA_PG_TAG})
file(GLOB MERVOLA_SERVER_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/server/*.cpp)
add_executable(mervola_server_tests ${MERVOLA_SERVER_TEST_SOURCES})
target_compile_options(mervola_server_tests PRIVATE ${MERVOLA_WARNINGS})
target_include_directories(mervola_server_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(mervola_server_tests PRIVATE mervola_server PkgConfig::LIBPQ PkgConfig::SQLITE3
                      nlohmann_json::nlohmann_json GTest::gtest GTest::gtest_main)
target_compile_definitions(mervola_server_tests PRIVATE
  MERVOLA_BOARDS_BINARY="$<TARGET_FILE:mervola-boards>" MERVOLA_BINARY="$<TARGET_FILE:mervola>"
  MERVOLA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(mervola_server_tests mervola-boards mervola)

add_test(NAME server.postgres_start
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-cluster start ${MERVOLA_PG_DIR})
add_test(NAME server.postgres_stop
         COMMAND ${CMAKE_SOURCE_DIR}/scripts/pg-cluster remove ${MERVOLA_PG_DIR})
set_tests_properties(server.postgres_start PROPERTIES FIXTURES_SETUP postgres LABELS server)
set_tests_properties(server.postgres_stop PROPERTIES FIXTURES_CLEANUP postgres LABELS server)
gtest_discover_tests(mervola_server_tests DISCOVERY_TIMEOUT 60 TEST_PREFIX server.
  PROPERTIES LABELS server FIXTURES_REQUIRED postgres TIMEOUT 120
  ENVIRONMENT "MERVOLA_PG=host=${MERVOLA_PG_DIR} user=boards dbname=postgres")

# The load generator (bench/boards): outside the tests; bench/boards/run-load drives it.
add_executable(mervola-boards-load ${CMAKE_SOURCE_DIR}/bench/boards/load.cpp)
target_compile_options(mervola-boards-load PRIVATE ${MERVOLA_WARNINGS})
target_link_libraries(mervola-boards-load PRIVATE mervola_server PkgConfig::LIBPQ CLI11::CLI11
                      nlohmann_json::nlohmann_json Threads::Threads)
set_target_properties(mervola-boards-load PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
