# `make run` builds and opens the viewer on the bundled data; `make test`
# builds and runs the whole test suite. Both install what they need first.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzzing harness runs in `make fuzz`; `make test` gives each 10.
FUZZ_SECONDS ?= 60
# Harnesses run at once (each takes one core).
FUZZ_JOBS ?= 4
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
WEB_BUILD ?= build-web
PORT ?= 8080
PACKAGES = cmake g++ make pkg-config libsdl2-dev libgtest-dev libbenchmark-dev zlib1g-dev libpng-dev xvfb xauth \
  libgif-dev ffmpeg clang libclang-rt-14-dev libexpat1-dev libsimdjson-dev libcurl4-openssl-dev
# The yardstick of the map benchmarks: GMT, its shorelines and the
# Ghostscript it writes PNG files with.
BENCH_PACKAGES = gmt gmt-gshhg-low ghostscript
# The page: Debian's emscripten (node-acorn for its optimiser); its tests
# drive the system's chromium from node.
WEB_PACKAGES = cmake make emscripten nodejs node-acorn
# npm comes with the machine's node where that is not Debian's; Debian's
# npm package is installed only when there is no npm at all.
WEB_TEST_PACKAGES = chromium
WEB_TEST_MODULES = tests/web/node_modules
# make package and its test: CPack's Debian generator (dpkg-shlibdeps of
# dpkg-dev, file), lintian, and what the test checks the package with.
PACKAGE_PACKAGES = dpkg-dev file lintian desktop-file-utils man-db bash-completion
# make install: where to, and a staging root for packagers.
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps bench-deps npm-deps web-deps web-test-deps package-deps build run install package test \
  test-sanitize bench bench-web verify web serve clean

all: build

# Installs the Debian packages of $(1) that are missing (sudo when not root).
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -o DPkg::Lock::Timeout=600 -y -qq $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

package-deps:
	$(call install_missing,$(PACKAGE_PACKAGES))

web-deps:
	$(call install_missing,$(WEB_PACKAGES))

bench-deps:
	$(call install_missing,$(BENCH_PACKAGES))

npm-deps:
	$(call install_missing,npm)

# The npm packages of the page tests, at the versions of their lock file.
web-test-deps: $(WEB_TEST_MODULES)/.package-lock.json
$(WEB_TEST_MODULES)/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	$(call install_missing,$(WEB_TEST_PACKAGES))
	@command -v npm >/dev/null || $(MAKE) --no-print-directory npm-deps
	cd tests/web && npm ci --no-audit --no-fund

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The viewer on your own data folder, filled from data/ on first use; the
# checkout stays as committed.
run: build
	./$(BUILD)/quavis

# The programs, their data, man pages, desktop entry, icons and completion
# under PREFIX (staged under DESTDIR when given).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/package/quavis_VERSION_ARCH.deb.
package: build package-deps
	cd $(BUILD) && cpack -G DEB

test: build package-deps web web-test-deps
	cmake -S . -B $(BUILD) -DQUAVIS_WEB_TESTS=ON -DQUAVIS_WEB_BUILD=$(abspath $(WEB_BUILD)) >/dev/null
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz FUZZ_SECONDS=10

# libFuzzer harnesses of fuzz/ (clang, AddressSanitizer, UndefinedBehaviorSanitizer),
# each run from its seed corpus for FUZZ_SECONDS; fails on any finding.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUAVIS_FUZZ=ON -DQUAVIS_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	fuzz/run_all.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQUAVIS_SANITIZE=ON -DQUAVIS_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The page: the static folder $(WEB_BUILD)/page (index.html, the JS, the
# wasm and the data), which any web server can host.
web: web-deps
	@test -f $(WEB_BUILD)/CMakeCache.txt || \
	  emcmake cmake -S web -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(WEB_BUILD) -j $(JOBS)

serve: web
	node web/serve.mjs $(WEB_BUILD)/page $(PORT)

# The numeric print form against the general decimal conversion for every
# single-precision value, and the plain decimals read and printed from their
# digits against from_chars and that conversion (a few minutes).
verify: build
	cmake --build $(BUILD) --target verify_numform verify_decimal -j $(JOBS)
	./$(BUILD)/verify_numform $(JOBS)
	./$(BUILD)/verify_decimal $(JOBS)

bench: build bench-deps
	for b in $(BUILD)/bench_*; do $$b; done

# The page in headless chromium: load to the menu, ALL played nonstop.
bench-web: web web-test-deps
	node bench/web_bench.mjs $(WEB_BUILD)/page

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(WEB_BUILD)
