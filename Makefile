# The two commands of the README, and what they need.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
DEB_DIR ?= build-deb
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
ifdef CI
CMAKE_FLAGS += -DVX_WERROR=ON
endif

.PHONY: all deps build build-asan demo test test-asan test-directory install uninstall clean fuzz-build fuzz deb

all: build

deps:
	@scripts/install-deps build test

build: deps
	cmake -S . -B $(BUILD) -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DVX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# The demo builds only the program it starts; a build tree that the demo
# makes holds no tests ("make test" turns them on).
demo:
	@scripts/install-deps build
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target $(or $(VXEDITION),vorlix)
	@scripts/demo

test: build build-asan
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE directory
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS) -L 'unit|replay'

# Like the demo, a build tree that install makes holds only the programs.
install:
	@scripts/install-deps build
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD) --prefix $(or $(PREFIX),/usr/local)
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(BUILD)/installed-files.txt

# Removes what the last make install from $(BUILD) put (with its DESTDIR),
# and Vorlix's directories it leaves empty; a system menu changed since
# stays.
uninstall:
	cmake -DVX_LIST=$(BUILD)/installed-files.txt -DVX_MENU=launcher/menu.mnu -P scripts/uninstall.cmake

# The identity tests against a real directory server (OpenLDAP and nslcd),
# for root; installs those packages so that nothing on the host changes.
test-directory: build
	@scripts/install-deps directory
	cd $(BUILD) && ctest --output-on-failure -L directory

# The Debian package, with dpkg-buildpackage and debhelper: the packages,
# the .buildinfo and the .changes go to $(DEB_DIR)/, then lintian checks
# them (an error fails). DEB_BUILD_OPTIONS=nocheck leaves the tests out.
deb:
	@scripts/install-deps build test package
	@mkdir -p $(DEB_DIR)
	set -e; out=$$(cd $(DEB_DIR) && pwd); \
	name=vorlix_$$(dpkg-parsechangelog -S Version)_$$(dpkg-architecture -q DEB_HOST_ARCH); \
	VX_DEB_DIR=$$out dpkg-buildpackage -b -us -uc -j$(JOBS) \
	  --buildinfo-option=-u$$out --buildinfo-file=$$out/$$name.buildinfo \
	  --changes-option=-u$$out --changes-file=$$out/$$name.changes; \
	lintian $$out/$$name.changes
	@echo "make deb: the packages are in $(DEB_DIR)/"

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(DEB_DIR)

# The fuzz targets, built on their own with clang and libFuzzer.
fuzz-build:
	@scripts/install-deps fuzz
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each target for FUZZ_SECONDS; fails on any finding.
fuzz: fuzz-build
	fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The benchmarks against dialog and whiptail: a table of figures and ratios,
# never a failure on a time.
.PHONY: bench
bench: build
	bench/run $(BUILD)
