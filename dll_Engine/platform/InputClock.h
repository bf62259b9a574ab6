#pragma once

// The millisecond clock that the input device stamps its events with; the
// filtered input measures its times against it.
unsigned inputTimeMs();
