# Quick start:  make play   (install, build, start the game)
#               make test   (install, build, run every test)
JOBS ?= $(shell nproc)

.PHONY: play test deps build debug asan soak bench lint clean

play: build
	./build/mervola $(ARGS)

test: build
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

# 200 bot games under ASan+UBSan; outside the default run.
soak: asan
	ctest --test-dir build-asan --output-on-failure -L soak

bench: build
	./build/mervola_bench

# clang-tidy with the root .clang-tidy over src/; any finding fails.
lint: build
	scripts/lint build

clean:
	rm -rf build build-debug build-asan
