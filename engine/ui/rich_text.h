#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace qv {

template <class T>
class Binder;

// A text label whose text may carry inline markup (<b>, <color=...>), the second kind of label
// interface code finds next to the basic Text. Headless it is only data.
class RichText : public Component {
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 28;
    std::string alignment = "center";  // left, center, right
    static void bind(Binder<RichText>& b);
};

}  // namespace qv
