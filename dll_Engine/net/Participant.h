#pragma once

// A participant of a network game. Least form.
struct Participant {
    int id = -1;
};
