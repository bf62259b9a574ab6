#pragma once

#include <vector>

// The text to insert for one placeholder character of a template.
struct InsertedText {
    char character;
    const char* text;
};

// A text template loaded by name from the texts folders: its first line with
// up to MAX_PLACEHOLDERS placeholders (a '%' and one character), and a second
// line that names the sound to play with it. Templates live in one static
// list until clear() and are addressed by index.
class FormattedLine {
public:
    static constexpr int NAME_CHARS = 300;
    static constexpr int TEXT_CHARS = 500;
    static constexpr int SECOND_CHARS = 300;
    static constexpr int MAX_PLACEHOLDERS = 4;

    char name[NAME_CHARS];
    char text[TEXT_CHARS]; // the first line without its placeholders
    int placeholderCount;
    char placeholders[MAX_PLACEHOLDERS];
    int positions[MAX_PLACEHOLDERS]; // where each placeholder's text goes in text
    char secondLine[SECOND_CHARS];

    // The index of the template of that name (any case), loaded when new.
    static int get(const char* name);
    // The template, null outside the list.
    static const FormattedLine* get(int index);
    // Fills the template into out (size characters, always ended with a zero);
    // the inserted texts searched are the first ones, at most count and at most
    // as many as the template has placeholders.
    static void print(char* out, int size, int index, const InsertedText* inserted, int count);
    static void clear();
    static int getCount() { return (int)lines.size(); }

private:
    static int find(const char* name);
    static int add(const char* name);

    static std::vector<FormattedLine*> lines;
};
