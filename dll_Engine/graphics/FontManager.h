#pragma once

#include "graphics/Font.h"
#include "graphics/ResourceCreateParams.h"
#include "graphics/TResourceManager.h"

// The font manager: the resource manager of fonts, by name. A font "name" is
// "../data/resources/fonts/name.fnt" (widths) over "name.dds" (glyphs), or
// "name_low.dds" with halved widths when the main window is at most 1024
// pixels wide and that file exists. The game flow creates it at start-up;
// the framework deletes it.
class FontManager : public TResourceManager<Font, ResourceCreateParams> {
public:
    // The font manager, null until init.
    static FontManager* manager;
    // Creates the manager when there is none; true when one exists.
    static bool init();
    // Deletes the manager and clears the pointer.
    static void shutdown();

    FontManager() = default;
    ~FontManager() override;

    using TResourceManager<Font, ResourceCreateParams>::create;
    // The font of that name; a null name reads as "".
    ResourceHandle<Font> create(const char* name) { return create(ResourceCreateParams(name ? name : "")); }

    // A new font, or null when its glyph texture cannot be loaded or has
    // cells of no size.
    Font* load(const char* name);

protected:
    Font* createFromParams(const ResourceCreateParams& params) override { return load(params.name); }
};
