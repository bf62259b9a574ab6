#pragma once

#include <vector>

// Vertex attribute registers the geometry files name.
enum VertAttrReg : int {
    VAREG_NONE = -1,
    VAREG_POSITION = 0,
    VAREG_WEIGHTS = 1,
    VAREG_NORMAL = 2,
    VAREG_BONE_IDS = 7,
    VAREG_TEX0 = 8,
    VAREG_TEX1 = 9,
    VAREG_TEX2 = 10,
    VAREG_TEX3 = 11,
    VAREG_TANGENT = 14,
    VAREG_BINORMAL = 15,
};

// Component types; every attribute the files make is float.
enum VertAttrType : int { VATYPE_NONE = -1, VATYPE_FLOAT = 0 };

struct VertexAttribute {
    VertAttrReg reg = VAREG_NONE;
    int components = 1;
    VertAttrType type = VATYPE_NONE;

    bool operator==(const VertexAttribute& o) const {
        return reg == o.reg && components == o.components && type == o.type;
    }
    bool operator!=(const VertexAttribute& o) const { return !(*this == o); }
};

// The attributes of one vertex stream, in the order they lie in a vertex.
typedef std::vector<VertexAttribute> VertexBufferDecl;
