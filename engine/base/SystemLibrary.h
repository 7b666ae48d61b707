#pragma once

#include <string>
#include <type_traits>

namespace eng {

// A system library opened when first needed rather than at launch, and its functions looked
// up by name. A library that does not open, or lacks a function, is logged with what the
// player loses ("sound is off"), and `complete()` says so; nothing is ever called through a
// missing function. The library stays loaded for the life of the process.
class SystemLibrary {
public:
    // area: the log lines' prefix ("audio"); without: what is lost when it is incomplete.
    SystemLibrary(const char* file, const char* area, const char* without);
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;

    template <class Function>
    void bind(Function*& function, const char* name) {
        static_assert(std::is_function_v<Function>);
        function = reinterpret_cast<Function*>(lookUp(name));
    }
    bool complete() const { return complete_; }

private:
    void* lookUp(const char* name);

    void* handle_ = nullptr;
    std::string file_, area_, without_;
    bool complete_ = false;
};

}  // namespace eng
