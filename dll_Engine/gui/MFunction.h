#pragma once

#include "gui/MString.h"

namespace MsGUI {

class MGraphicElement;
class MIEvent;

// A native drawing routine of a control's graphic element.
typedef void (*MRenderFunction)(MGraphicElement*);

// A named GUI callback: a native draw routine, or a Lua chunk whose text is
// its name.
class MFunction {
public:
    MFunction() = default;
    MFunction(const MFunction& other);
    MFunction& operator=(const MFunction& other);
    ~MFunction() = default;

    // Callback null and not Lua; the text stays.
    void Reset();
    // The chunk of a Lua function, "" otherwise.
    const char* GetString() const;
    MRenderFunction GetFuntionPtr() const { return callback; }
    int IsLuaMetod() const { return isLua; }

    // A Lua function runs its chunk on GlobalScript (the collection
    // threshold kept); a native one calls its callback with e.
    void Execute(MGraphicElement* e);
    // From an event only Lua chunks run: native callbacks draw an element
    // and there is none.
    void Execute(MIEvent* event);

private:
    friend class MFunctionManager;
    void RunChunk();

    MString text;
    MRenderFunction callback = nullptr;
    int isLua = 0;
};

} // namespace MsGUI
