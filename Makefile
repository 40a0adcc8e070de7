# The two commands of the README. Everything else lives in scripts/.
.PHONY: all build run test fuzz deps clean board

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

clean:
	rm -rf build
