# The two quick-start commands. Both install what is missing first.
#   make run   build in Release and start QXLASER
#   make test  build everything and run every test
# Installing:
#   make install [PREFIX=/usr/local] [DESTDIR=…]   Release build installed with cmake --install
#   make deb                                       Debian package (CPack) in $(DEB_DIR)
BUILD_DIR ?= build
RELEASE_DIR ?= build-release
DEB_DIR ?= build-deb
PREFIX ?= /usr/local

.PHONY: run test deps install deb

deps:
	bash scripts/install-deps.sh

run: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR)
	$(RELEASE_DIR)/src/app/QXLASER

test: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD_DIR) --output-on-failure

install: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(RELEASE_DIR)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR)

deb: deps
	cmake -S . -B $(DEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_BUILD_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(DEB_DIR)
	cd $(DEB_DIR) && cpack -G DEB
