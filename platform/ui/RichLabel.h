#pragma once
// The rich-text label of our UI package: a label whose text the engine's
// plain Text does not draw (the package's own markup). Code outside the UI
// layer reads it by reflection (ComponentReflection.h) under the package's
// module name and its full type name, like a package that may be missing.
#include <string>

#include "platform/engine/Scene.h"

namespace platform::ui {

class RichLabel : public Component {
public:
    static constexpr const char* kModuleName = "Quorvel.UI.RichText";
    static constexpr const char* kFullTypeName = "Quorvel.UI.RichText.RichLabel";

    std::string text;
};

// Registers the package's module with its one type and its "text" property
// (RegisterUiTypes calls it).
void RegisterRichTextModule();

}  // namespace platform::ui
