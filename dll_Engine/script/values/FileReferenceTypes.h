#pragma once

#include "script/values/TReference.h"

// The reference types whose elements are files (or folders) of the data and
// the world. Each empties its elements, reads its ".ids" file, sets its
// folder and scans for its files; the ".ids" numbers win, files it does not
// list get the next free ones.

class TSequence : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TSet : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TSetBlueprint : public TReference {
public:
    void initEnumeration(const char* text) override;
};

// Entity definitions of the data and the world; present ones stand first.
class TPrototype : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TSkeletalAnimation : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TMeshAnimation : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TPicture : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TText : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TLuaScript : public TReference {
public:
    void initEnumeration(const char* text) override;
};

class TTrajectory : public TReference {
public:
    void initEnumeration(const char* text) override;
};

// Every sub-folder of the backgrounds folder is one element.
class TBackground : public TReference {
public:
    void initEnumeration(const char* text) override;
};

// The actions of the sequence being loaded; none while no sequence loads.
class TAction : public TReference {};
