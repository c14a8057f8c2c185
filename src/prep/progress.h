// Progress reporting of long preparation work (cut order, auto-sort), shared by the window, the
// batch tool and the tests; no widget is involved.
#pragma once

#include <string>

namespace qx {

class PrepProgress {
public:
    virtual ~PrepProgress() = default;
    // The progress label's text; percent is the whole percentage it ends with, -1 when none.
    virtual void Progress(const std::string& /*text*/, int /*percent*/) {}
    // Lets pending user-interface events run (called once per layer).
    virtual void ProcessEvents() {}
};

} // namespace qx
