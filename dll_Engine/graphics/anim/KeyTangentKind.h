#pragma once

// How a cubic key's in or out tangent is found; the words select them in a
// key line, EXPLICIT stands for three numbers in place of a word.
enum KeyTangentKind {
    LINEAR = 1,   // slope of the straight line to the neighbour on that side
    SLOW = 2,     // 0: ease in or out
    FAST = 3,     // +-3, signed towards the neighbour on that side
    AS_OTHER = 4, // the key's other tangent; on both sides a smooth tangent through the key
    NOT_USED = 5, // 0; as the next key's in kind the segment ignores that key
    EXPLICIT = 6, // the given vector
};

// The kind of a word of a key line (without regard to case), or 0 when the
// word names none (it is then the first number of an explicit tangent).
int keyTangentKindOf(const char* word);
