#pragma once

// An owned UTF-8 text of the GUI: null data until it is first given a value,
// a capacity that only grows (through engineAlloc), lengths in characters or
// bytes. Our own UTF-8 code; nothing here depends on the process's locale.
// Stepping never passes the terminator: a sequence cut short by it (or by a
// byte that continues nothing) ends there, and a byte that begins no
// sequence counts as one character.
class MString {
public:
    // Longest text taken from a C string, in characters.
    static constexpr int MAX_CHARS = 65535;
    // Highest code point InsertChar takes.
    static constexpr int MAX_CODE_POINT = 0x10FFFF;

    MString() = default;
    // Null leaves the string never-set.
    MString(const char* text);
    MString(const MString& other);
    MString& operator=(const MString& other);
    // Null changes nothing.
    MString& operator=(const char* text);
    ~MString();

    void SetValue(const MString& other) { *this = other; }
    void SetValue(const char* text) { *this = text; }

    // Null while never set.
    const char* GetString() const { return data; }
    operator char const*() const { return data; }
    int GetLen() const;
    int GetLenInBytes() const;
    // 1 when both hold byte-equal texts (first 65535 bytes); 0 when either
    // has no data.
    int Equal(const MString& other) const;

    // Inserts the code point before character index position (length
    // appends); 0, changing nothing, for a bad position, a surrogate or a
    // value outside 1 to U+10FFFF, or when memory runs out.
    int InsertChar(int position, int character);
    // Removes the character at position; 1 and no change at position ==
    // length; 0 without data or for a bad position.
    int RemoveChar(int position);

    // The UTF-8 bytes of a code point into out (room for 4); their count,
    // 0 for a surrogate, 0 or a value above U+10FFFF.
    static int EncodeUTF8(int codePoint, char* out);

protected:
    // Room for bytes plus the terminator; 0 when memory runs out.
    int Resize(int bytes);
    // Past the character at p; null for null or the terminator.
    static const char* utf8inc(const char* p);
    // n characters on; the terminator when reached exactly, null when it
    // comes first.
    static const char* utf8inc(const char* p, int n);
    static int utf8len(const char* p);

private:
    char* data = nullptr;
    // Bytes allocated, the terminator included; 0 while data is null.
    int capacity = 0;
};
