# The two commands of the README. Everything else lives in scripts/.
.PHONY: all build run test fuzz deps clean board windows test-windows

all: build

deps:
	scripts/deps.sh

build: deps
	scripts/build.sh

run: build
	scripts/run.sh

test: build
	scripts/test.sh

board: build
	scripts/board.sh

fuzz: deps
	scripts/fuzz.sh

# The Windows program, cross-built with mingw-w64 and tested under Wine.
windows:
	scripts/deps-windows.sh
	scripts/build-windows.sh

test-windows:
	scripts/test-windows.sh

clean:
	rm -rf build build-win
