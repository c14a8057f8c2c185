# The two quick-start commands. Both install what is missing first.
#   make run   build in Release and start QXLASER
#   make test  build everything and run every test
BUILD_DIR ?= build
RELEASE_DIR ?= build-release

.PHONY: run test deps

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
