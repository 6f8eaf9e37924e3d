# The two commands of the README: `make run` and `make test`. Both install what is missing first.
BUILD_DIR   ?= build
BUILD_TYPE  ?= RelWithDebInfo
CMAKE_FLAGS ?=
# Warnings stop developer and CI builds (build, test, asan); only the package turns that off.
WERROR      ?= ON

.PHONY: all deps configure build run test asan bench fuzz package format clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DHUSHLEAF_WERROR=$(WERROR) \
	  $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR)

run: build
	$(BUILD_DIR)/bin/hushleaf

# Tests run headless, with HOME pointing at a fresh temporary folder.
test: build
	@home=$$(mktemp -d) && cd $(BUILD_DIR) && \
	  HOME=$$home QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2; \
	  status=$$?; rm -rf "$$home"; exit $$status

# The whole suite again under AddressSanitizer and UBSan.
asan:
	@$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS=-DHUSHLEAF_SANITIZE=ON

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUSHLEAF_BUILD_BENCH=ON \
	  -DHUSHLEAF_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-bench
	@./bench/run-all.sh build-bench/bin

fuzz:
	@./scripts/install-deps.sh fuzz
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHUSHLEAF_BUILD_FUZZ=ON \
	  -DHUSHLEAF_BUILD_GUI=OFF -DHUSHLEAF_BUILD_TESTS=OFF >/dev/null
	@cmake --build build-fuzz

# A Debian package, hushleaf_VERSION_amd64.deb, in this folder; the version is the project's in
# CMakeLists.txt. A compiler newer than ours may warn where ours does not: the user's build goes on.
package:
	@$(MAKE) build BUILD_DIR=build-package BUILD_TYPE=Release WERROR=OFF \
	  CMAKE_FLAGS=-DHUSHLEAF_BUILD_TESTS=OFF
	@cd build-package && cpack -B $(CURDIR)/build-package/package >/dev/null
	@version=$$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt) && \
	  cp build-package/package/hushleaf_$${version}_amd64.deb . && \
	  echo "Built hushleaf_$${version}_amd64.deb"

format:
	@find src tests bench fuzz packaging \( -name '*.cpp' -o -name '*.h' \) | xargs clang-format -i

clean:
	rm -rf build build-asan build-bench build-fuzz
