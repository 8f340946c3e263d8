# Quick start:  make play   (install, build, start the game)
#               make test   (install, build, run every test: the unit, scene and display tests,
#                            each fuzz target for 20 s, the scene tests and a short soak under
#                            ASan+UBSan)
#               make check  (the quick part of make test: the release build's CTest run)
#               make ci     (what CI runs: make test and make lint)
#               make boards (the board server on 127.0.0.1 against a throwaway PostgreSQL)
JOBS ?= $(shell nproc)

.PHONY: play test check deps build debug asan sanitize soak fuzz ci bench lint clean boards

play: build
	./build/mervola $(ARGS)

test: check fuzz sanitize

check: build
	ctest --test-dir build --output-on-failure -LE soak -j $(JOBS)

deps:
	@scripts/install-deps

build: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

debug: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --test-dir build-debug --output-on-failure -LE soak -j $(JOBS)

asan: deps
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)

# The scene tests and a short soak of every mode under ASan+UBSan.
sanitize: asan
	ctest --test-dir build-asan --output-on-failure -L unit -LE display -j $(JOBS)
	ctest --test-dir build-asan --output-on-failure -L soak-short -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS (20) from its seed corpus in tests/fuzz/corpus.
fuzz: deps
	scripts/fuzz

ci: test lint

# The board server on 127.0.0.1:8740 against a throwaway PostgreSQL cluster in BOARDS_PG
# (made on first use, kept between runs); Ctrl+C stops the server, `scripts/pg-cluster stop
# $(BOARDS_PG)` the database.
BOARDS_PG ?= /tmp/mervola-boards-pg
BOARDS_PORT ?= 8740
boards: build
	./build/mervola-boards --db "$$(scripts/pg-cluster start $(BOARDS_PG))" --port $(BOARDS_PORT)

# 200 bot games under ASan+UBSan; outside the default run.
soak: asan
	ctest --test-dir build-asan --output-on-failure -L '^soak$$'

bench: build
	./build/mervola_bench

# clang-tidy with the root .clang-tidy over src/; any finding fails.
lint: build
	scripts/lint build

clean:
	rm -rf build build-debug build-asan build-fuzz
