# The two commands of the README. Everything else lives in scripts/.
# Each target installs the package group it needs (scripts/deps.sh says which).
.PHONY: all build programs run test fuzz deps clean board windows test-windows

all: programs

deps:
	scripts/deps.sh run

# kavro5 and kavro5-board only: what running needs.
programs: deps
	scripts/build.sh --programs

# Everything: the programs, the tests and the benchmarks (with TESTS=--system
# or --unit, what that part of the tests needs).
build:
	scripts/deps.sh run test
	scripts/build.sh $(TESTS)

run: programs
	scripts/run.sh

# TESTS=--system or --unit runs a part (scripts/test.sh says which).
test: build
	scripts/test.sh $(TESTS)

board:
	scripts/deps.sh run board
	scripts/build.sh --programs
	scripts/board.sh

fuzz:
	scripts/deps.sh run fuzz
	scripts/fuzz.sh

# The Windows program, cross-built with mingw-w64 and tested under Wine.
windows:
	scripts/deps-windows.sh
	scripts/build-windows.sh

test-windows:
	scripts/test-windows.sh

clean:
	rm -rf build build-win
