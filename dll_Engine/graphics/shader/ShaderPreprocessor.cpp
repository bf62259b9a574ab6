/*
 * Expands a shader file's includes into one text, then filters that text by its directives. The
 * two stages are separate calls: expand recurses through expandFile, which reads a file whole and
 * copies it line by line, and preprocess hands a text to a Run, which walks it once, character by
 * character. They report failure differently: expand keeps a message for failure(), while Run
 * shows a message box. Symbols defined during a run go to the caller's PreprocSymbols, so a
 * #define must come before the conditions that rely on it.
 */
#include "graphics/shader/ShaderPreprocessor.h"

#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The condition grammar's tokens, in the order error messages list them.
enum PreprocToken {
    PP_END,
    PP_SYM,
    PP_DEFINED,
    PP_IF,
    PP_IF_ENDLINE,
    PP_ENDIF,
    PP_EXCL,
    PP_AND,
    PP_OR,
    PP_LP,
    PP_RP,
};

// Indexed by PreprocToken, so both lists must keep the same order and length.
const char* const PP_NAMES[] = {"$",
                                "PREPROC_SYM",
                                "PREPROC_DEFINED",
                                "PREPROC_IF",
                                "PREPROC_IF_ENDLINE",
                                "PREPROC_ENDIF",
                                "PREPROC_EXCL",
                                "PREPROC_AND",
                                "PREPROC_OR",
                                "PREPROC_LP",
                                "PREPROC_RP"};

// The cast matters for bytes above 127: they are negative where char is signed, and isalnum is
// undefined for those.
bool isWordChar(char c) {
    return isalnum((unsigned char)c) || c == '_';
}

// Does text at pos start with word, in any letter case?
bool startsWith(const std::string& text, size_t pos, const char* word) {
    // Only the prefix is compared, so a longer word matches too: "#if" is also found at the start
    // of "#ifdef".
    size_t n = strlen(word);
    if (pos + n > text.size())
        return false;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)text[pos + i]) != tolower((unsigned char)word[i]))
            return false;
    return true;
}

// Reads the text of one preprocessing run, keeping its place and line.
class Run {
public:
    Run(const std::string& t, PreprocSymbols& s, const char* f, std::string& o)
        : text(t), symbols(s), fileName(f ? f : ""), out(o) {}

    bool go();

private:
    // A default Tok stands for the end of the text.
    struct Tok {
        int kind = PP_END;
        std::string text;
        int line = 1;
    };

    Tok conditionToken();
    bool condition(bool& value);
    bool error(const Tok& found, std::initializer_list<int> expected);
    // On while every open condition holds.
    bool emitting() const { return falseCount == 0; }
    // Moves pos forward to the given place and counts the newlines passed. Code that moves pos
    // directly must not cross a newline uncounted, or later messages name the wrong line.
    void skip(size_t to) {
        for (; pos < to && pos < text.size(); ++pos)
            if (text[pos] == '\n')
                ++line;
    }

    const std::string& text;
    PreprocSymbols& symbols;
    std::string fileName;
    std::string& out;
    // One entry for each open "#if", holding that condition's own value without regard to the
    // blocks around it.
    std::vector<bool> stack;
    // Number of false entries in stack. It saves searching the stack for every character and must
    // change together with it.
    size_t falseCount = 0;
    size_t pos = 0;
    int line = 1;
};

// Always returns false, so callers can return its result directly. The expected kinds are named in
// enum order whatever order the caller lists them in, and a list of five or more is left out of
// the message.
bool Run::error(const Tok& found, std::initializer_list<int> expected) {
    std::string msg = std::string("parse error, unexpected ") + PP_NAMES[found.kind];
    if (expected.size() < 5) {
        std::vector<int> sorted(expected);
        std::sort(sorted.begin(), sorted.end());
        for (size_t i = 0; i < sorted.size(); ++i)
            msg += std::string(i ? " or " : ", expecting ") + PP_NAMES[sorted[i]];
    }
    char head[600];
    // snprintf cuts a long file name to fit the buffer; the message parts added afterwards are not
    // cut.
    snprintf(head, sizeof head, "Shader Parser preproc error : file %s, line %d\nError ", fileName.c_str(),
             found.line);
    std::string text =
        head + msg + ", but found " + found.text + " in line " + std::to_string(found.line) + "\n";
    ISystem::showMsgBox(text.c_str(), "ShaderParser Error", MB_OK | MB_ICONERROR);
    return false;
}

// Reads the next token of an "#if" line. The newline is a token of its own because it ends the
// condition, and at the end of the text the result is PP_END with empty text.
Run::Tok Run::conditionToken() {
    Tok t;
    size_t n = text.size();
    while (pos < n) {
        char c = text[pos];
        // Taken before the newline branch skips ahead, so an end-of-line token reports the line it
        // ends.
        t.line = line;
        if (c == '\n') {
            t.kind = PP_IF_ENDLINE;
            t.text = "\n";
            skip(pos + 1);
            return t;
        }
        size_t start = pos;
        if (c == '!') {
            t.kind = PP_EXCL;
            ++pos;
        } else if (c == '(') {
            t.kind = PP_LP;
            ++pos;
        } else if (c == ')') {
            t.kind = PP_RP;
            ++pos;
        } else if ((c == '&' || c == '|') && pos + 1 < n && text[pos + 1] == c) {
            t.kind = c == '&' ? PP_AND : PP_OR;
            pos += 2;
        } else if (isWordChar(c)) {
            while (pos < n && isWordChar(text[pos]))
                ++pos;
            // The length check keeps a longer word such as "definedX" a plain symbol.
            t.kind = pos - start == 7 && startsWith(text, start, "defined") ? PP_DEFINED : PP_SYM;
        } else {
            ++pos; // characters outside the condition grammar are ignored
            continue;
        }
        t.text.assign(text, start, pos - start);
        return t;
    }
    t.line = line;
    return t;
}

// condition = term | "!" term | term "&&" condition | term "||" condition,
// term = "defined" "(" symbol ")". Loops rather than recursing, so a long
// condition cannot exhaust the stack; the right grouping is kept by folding
// the terms from the right at the end.
bool Run::condition(bool& value) {
    std::vector<bool> terms;
    std::vector<int> joins;
    for (;;) {
        // Each round reads one term and the token after it. The terms are evaluated as they are
        // read, with no short circuit, so a syntax error is found even where the result is already
        // settled.
        Tok t = conditionToken();
        bool negate = false;
        if (t.kind == PP_EXCL) {
            negate = true;
            t = conditionToken();
        }
        if (t.kind != PP_DEFINED) {
            if (negate)
                return error(t, {PP_DEFINED});
            return error(t, {PP_DEFINED, PP_EXCL});
        }
        Tok lp = conditionToken();
        if (lp.kind != PP_LP)
            return error(lp, {PP_LP});
        Tok sym = conditionToken();
        if (sym.kind != PP_SYM)
            return error(sym, {PP_SYM});
        Tok rp = conditionToken();
        if (rp.kind != PP_RP)
            return error(rp, {PP_RP});
        // Comparing with negate flips the result for a "!" term and leaves it alone otherwise.
        terms.push_back(symbols.isDefined(sym.text) != negate);
        Tok after = conditionToken();
        // Only a newline ends a condition. An "#if" on the last line of a text without a final
        // newline gets PP_END here and is an error.
        if (after.kind == PP_IF_ENDLINE)
            break;
        if (negate)
            return error(after, {PP_IF_ENDLINE});
        if (after.kind != PP_AND && after.kind != PP_OR)
            return error(after, {PP_IF_ENDLINE, PP_AND, PP_OR});
        joins.push_back(after.kind);
    }
    // There is one more term than joins, and joins[i] stands between terms[i] and what follows it.
    // For "A && B || C" with only C defined, v starts true, B || v gives true, and A && v gives
    // false: the value of A && (B || C), not of (A && B) || C.
    bool v = terms.back();
    for (size_t i = joins.size(); i-- > 0;)
        v = joins[i] == PP_AND ? (terms[i] && v) : (terms[i] || v);
    value = v;
    return true;
}

// Comments and directives are handled before the emitting test, so they are processed in dropped
// blocks as well. That keeps nested "#if" and "#endif" paired there, and it means a malformed
// condition fails the run even inside a dropped block.
bool Run::go() {
    size_t n = text.size();
    while (pos < n) {
        char c = text[pos];
        if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
            size_t end = text.find("*/", pos + 2);
            // An unclosed block comment swallows the rest of the text.
            skip(end == std::string::npos ? n : end + 2);
            continue;
        }
        if (c == '/' && pos + 1 < n && text[pos + 1] == '/') {
            while (pos < n && text[pos] != '\n')
                ++pos;
            // The newline stays in place, so the main loop still counts it and emits it if the
            // block is kept.
            continue;
        }
        if (c == '#') {
            if (startsWith(text, pos, "#include")) {
                size_t p = pos + 8;
                while (p < n && (text[p] == ' ' || text[p] == '\t'))
                    ++p;
                // An include directive with a complete quoted name is dropped. Any other form
                // falls through and is treated as ordinary text.
                if (p > pos + 8 && p < n && text[p] == '"') {
                    size_t q = p + 1;
                    while (q < n && text[q] != '"' && text[q] != ' ' && text[q] != '\t' && text[q] != '\n')
                        ++q;
                    if (q < n && text[q] == '"') {
                        pos = q + 1;
                        continue;
                    }
                }
            }
            if (startsWith(text, pos, "#define")) {
                size_t p = pos + 7;
                while (p < n && (text[p] == ' ' || text[p] == '\t'))
                    ++p;
                size_t q = p;
                while (q < n && isWordChar(text[q]))
                    ++q;
                // Needs a blank after "#define" and a name of at least two word characters;
                // otherwise the directive is treated as ordinary text.
                if (p > pos + 7 && q - p >= 2) {
                    // The symbol table is given the whole directive from "#define" to the end of
                    // the name, not the name alone.
                    symbols.add(text.substr(pos, q - pos).c_str());
                    pos = q;
                    continue;
                }
            }
            if (startsWith(text, pos, "#endif")) {
                if (stack.empty()) {
                    Tok t;
                    t.kind = PP_ENDIF;
                    t.text = text.substr(pos, 6);
                    t.line = line;
                    return error(t, {PP_END, PP_IF});
                }
                // Must read the top entry before the pop, to undo exactly what the matching "#if"
                // added.
                falseCount -= stack.back() ? 0 : 1;
                stack.pop_back();
                pos += 6;
                continue;
            }
            if (startsWith(text, pos, "#if")) {
                pos += 3;
                bool value = false;
                // On success the condition has also consumed its newline, so an "#if" line adds no
                // line to the output.
                if (!condition(value))
                    return false;
                stack.push_back(value);
                falseCount += value ? 0 : 1;
                continue;
            }
        }
        if (emitting())
            out += c;
        if (c == '\n')
            ++line;
        ++pos;
    }
    // Blocks left open at the end of the text are an error, reported at the last line.
    if (!stack.empty()) {
        Tok t;
        t.line = line;
        return error(t, {PP_IF, PP_ENDIF});
    }
    return true;
}

} // namespace

ShaderPreprocessor::ShaderPreprocessor(PreprocSymbols& s, const std::string& f) : symbols(s), folder(f) {}

// Keeps the first message only. expandFile adds "Cannot open" after any failed read, and this
// keeps a more exact "too large" from readWhole in its place.
void ShaderPreprocessor::fail(const std::string& text) {
    if (failureText.empty())
        failureText = text;
}

bool ShaderPreprocessor::readWhole(const std::string& name, std::string& text, std::string& openedName) {
    // Shader and include names come from data: both places they are looked
    // for must stay inside the game's folders.
    File file;
    std::string inFolder;
    const bool opened =
        (FileServer::isInsideGameFolders(name.c_str()) && file.open(name.c_str())) ||
        (FileServer::dataPath(folder.c_str(), name.c_str(), inFolder) && file.open(inFolder.c_str()));
    if (!opened)
        return false;
    // The name the file was opened under, not the one asked for, is what expandFile compares to
    // find cycles.
    openedName = file.getName();
    int size = file.getSize();
    if (size > MAX_TEXT) {
        fail("Shader text too large : " + name + "\n");
        return false;
    }
    if (size > 0) {
        text.resize(static_cast<size_t>(size));
        int got = file.read(&text[0], 1, size);
        // Shrinks the text to what was really read; a failed read leaves it empty but still counts
        // as success.
        text.resize(got > 0 ? static_cast<size_t>(got) : 0);
        return true;
    }
    // A text from the memory cache comes only line by line.
    while (const char* line = file.getLine(true)) {
        text += line;
        text += '\n';
        if (text.size() > MAX_TEXT) {
            fail("Shader text too large : " + name + "\n");
            return false;
        }
    }
    return true;
}

// Resets the state of the previous expansion but does not clear out, which is only appended to.
bool ShaderPreprocessor::expand(const char* fileName, std::string& out) {
    failureText.clear();
    open.clear();
    filesRead = 0;
    return expandFile(fileName ? fileName : "", out, 0);
}

bool ShaderPreprocessor::expandFile(const std::string& name, std::string& out, int depth) {
    // The file count covers the whole expansion, not one branch, so it also bounds includes that
    // fan out widely without nesting deeply.
    if (out.size() > MAX_TEXT || ++filesRead > MAX_FILES) {
        fail("Shader text too large : " + name + "\n");
        return false;
    }
    std::string text, opened;
    if (!readWhole(name, text, opened)) {
        fail("Cannot open shader file : " + name + "\n");
        return false;
    }
    // Checked after reading because the opened name is not known earlier. Only files still being
    // expanded are listed, so including the same file twice in a row is allowed.
    if (std::find(open.begin(), open.end(), opened) != open.end() || depth >= MAX_DEPTH) {
        fail("Shader include cycle : " + name + "\n");
        return false;
    }
    open.push_back(opened);
    bool ok = true;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // The "\r" has to go before the include name is cut, or the cut would remove it instead of
        // the closing quote.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t directive = line.find("#include");
        size_t quote =
            directive == std::string::npos ? std::string::npos : line.find_first_of("\"<", directive + 1);
        // For the line #include "a.h" the quote is at 9 and the size is 14, so the name is the 14
        // - 9 - 2 = 3 characters from 10: a.h. Without a quote or "<" the line is copied as text.
        if (quote != std::string::npos) {
            if (out.size() > MAX_TEXT) {
                ok = false;
                break;
            }
            // The name runs from after the quote to the line's last character,
            // which is cut off (the closing quote or ">").
            std::string included =
                quote + 1 < line.size() ? line.substr(quote + 1, line.size() - quote - 2) : "";
            // A failed include makes the result false but does not stop this file, so the
            // remaining lines are still expanded.
            if (!expandFile(included, out, depth + 1))
                ok = false;
            continue;
        }
        out += line;
        out += '\n';
        if (out.size() > MAX_TEXT) {
            fail("Shader text too large : " + name + "\n");
            ok = false;
            break;
        }
    }
    // Reached after a break too. The earlier returns come before the push, so open stays balanced.
    open.pop_back();
    return ok;
}

bool ShaderPreprocessor::preprocess(const std::string& text, const char* fileName, std::string& out) {
    Run run(text, symbols, fileName, out);
    return run.go();
}
