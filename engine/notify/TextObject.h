#pragma once

#include <string>
#include <utility>

#include "engine/base/Ref.h"

namespace eng {

// A text passed as a notification's object (the network time, for one).
class TextObject : public Ref {
public:
    static TextObject* create(std::string text) {
        return autoreleased(new TextObject(std::move(text)));
    }

    const std::string& getText() const { return text_; }

protected:
    explicit TextObject(std::string text) : text_(std::move(text)) {}
    ~TextObject() override = default;

private:
    std::string text_;
};

}  // namespace eng
