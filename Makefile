# Quick start:  make play   (install, build, start the game)
#               make test   (install, build, run every test: the unit, scene and display tests,
#                            each fuzz target for 20 s, the scene tests and a short soak under
#                            ASan+UBSan, and the browser page in headless chromium)
#               make check  (the quick part of make test: the release build's CTest run)
#               make ci     (what CI runs: make test and make lint)
#               make web    (the browser page in build-web/: WebAssembly and WebGL 2)
#               make serve  (serves that page on 127.0.0.1:8080)
#               make boards (the board server on 127.0.0.1 against a throwaway PostgreSQL)
JOBS ?= $(shell nproc)

.PHONY: play test check deps build debug asan sanitize soak fuzz ci bench lint clean web web-deps \
	serve web-test boards

play: build
	./build/mervola $(ARGS)

test: check fuzz sanitize web-test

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

# The browser build: its libraries from Debian's source packages (cached outside the tree),
# then the game's sources with emscripten. HOST=0.0.0.0 serves it to a phone on the same
# network; TLS=1 over HTTPS, with a self-signed certificate.
HOST ?= 127.0.0.1
PORT ?= 8080
web-deps:
	@scripts/web/install-deps

web: web-deps
	JOBS=$(JOBS) scripts/web/build

serve: web
	web/serve.py --host $(HOST) --port $(PORT) $(if $(TLS),--tls)

# The page in headless chromium: touch, mouse, play, storage across a closed tab, screenshots,
# and a game played in the page replayed by the desktop build (so that is built too).
web-test: web build
	node web/test/browser_test.mjs

clean:
	rm -rf build build-debug build-asan build-fuzz build-web
