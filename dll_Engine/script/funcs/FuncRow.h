#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// One row of the script function table as written in the category tables:
// the texts that Func::init parses into a record. A null description gets
// one built from the name with one "%" per parameter.
struct FuncRow {
    int32_t id;
    const char* name;
    int32_t kind;
    const char* returns;
    const char* params;
    const char* locals;
    const char* description;
};

// Collects the rows of every category, keeping the texts that the family
// rules build; the records point into it for the rest of the process.
class FuncRowSink {
public:
    struct Entry {
        int32_t category;
        FuncRow row;
    };

    void add(int category, const FuncRow* rows, int count) {
        for (int i = 0; i < count; ++i)
            entries.push_back({category, rows[i]});
    }
    void add(int category, const FuncRow& row) { entries.push_back({category, row}); }
    // A built text that lives as long as the sink.
    const char* keep(std::string text) {
        texts.push_back(std::move(text));
        return texts.back().c_str();
    }

    std::vector<Entry> entries;

private:
    std::deque<std::string> texts;
};

// The category tables, one a file; each adds its rows (and the rows its
// families follow from) to the sink.
void addFlowControlFuncs(FuncRowSink& sink);
void addMathFuncs(FuncRowSink& sink);
void addUnitFuncs(FuncRowSink& sink);
void addUnitOrderFuncs(FuncRowSink& sink);
void addPartyFuncs(FuncRowSink& sink);
void addCinematicFuncs(FuncRowSink& sink);
void addGameStateFuncs(FuncRowSink& sink);
void addUiOrderFuncs(FuncRowSink& sink);
void addAiOrderFuncs(FuncRowSink& sink);
void addWaitEventFuncs(FuncRowSink& sink);
