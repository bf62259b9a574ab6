#pragma once

#include "graphics/shader/PreprocSymbols.h"

#include <string>
#include <vector>

// The first two passes over a shader file.
//
// expand inlines included files: a line holding "#include" names the file
// after its first double quote or "<" (the line's last character cut off);
// that file is expanded in its place and the directive line dropped. Files
// are looked up under their name, then in the shader folder. An include that
// reaches a file already being expanded is a cycle: it is reported and
// skipped.
//
// preprocess strips comments and keeps or drops text by "#if" conditions over
// the defined symbols; "#define NAME" defines NAME (even inside a dropped
// block). Conditions are "defined(X)" terms joined by "&&" and "||", grouping
// from the right, with "!" allowed only before the last term.
class ShaderPreprocessor {
public:
    // Bounds against runaway input: the expanded text, the include depth and
    // the number of files read for one expansion.
    enum { MAX_TEXT = 16 << 20, MAX_DEPTH = 64, MAX_FILES = 4096 };

    ShaderPreprocessor(PreprocSymbols& symbols, const std::string& folder);

    // Appends the file with its includes to out. False when a file could not
    // be opened, an include cycle or a bound was met; out then holds what
    // was expanded up to there, and failure() says what happened.
    bool expand(const char* fileName, std::string& out);

    // Preprocesses text into out. On a syntax error the preprocessor's
    // message is shown (fileName names the file in it), out holds what was
    // emitted up to the error, and the result is false.
    bool preprocess(const std::string& text, const char* fileName, std::string& out);

    const std::string& failure() const { return failureText; }

private:
    bool expandFile(const std::string& name, std::string& out, int depth);
    bool readWhole(const std::string& name, std::string& text, std::string& openedName);
    void fail(const std::string& text);

    PreprocSymbols& symbols;
    std::string folder;
    std::vector<std::string> open;
    std::string failureText;
    int filesRead = 0;
};
