/*
 * Does the bookkeeping for sounds: categories, prototypes (a buffer with its name, length and
 * category), playing slots and the listener. Prototypes are found or made by name and category,
 * and slots refer to them by index. Slot i is in use while slotIds[i] is not -1, which both the
 * iterator and the stop pass test. Stopping only marks a slot's state and then calls advance().
 */
#include "framework/SoundManager.h"

#include <strings.h>

#include <cstring>

SoundManager::SoundManager() {
  textArea = new char[500]();
  prototypes.reserve(100);
  slotIds.reserve(500);
  categories[0].id = 0;
  categories[0].flag = 0;
}

SoundManager::~SoundManager() { delete[] textArea; }

unsigned SoundManager::createBufferEx(const ExtendedProtoSound&) { return 0; }

void SoundManager::unused() {}

bool SoundManager::advance() {
  if (!recordFile) return true;
  return true;
}

void SoundManager::setSoundsPath(const char* path) {
  // strncpy adds no terminator when the path fills the space, so the last byte is set by hand.
  std::strncpy(soundsPath, path ? path : "", sizeof(soundsPath) - 1);
  soundsPath[sizeof(soundsPath) - 1] = 0;
}

// Prototypes store an index into this array, not an id, so a new list changes the category of
// those already made.
void SoundManager::setCategories(int count, const CategoryInfo* infos) {
  if (count < 0) count = 0;
  if (count > MAX_CATEGORIES) count = MAX_CATEGORIES;
  if (!infos) count = 0;
  for (int i = 0; i < count; ++i) categories[i] = infos[i];
  categoryCount = count;
}

const SoundManager::CategoryInfo* SoundManager::getCategory(int index) const {
  if (index < 0 || index >= categoryCount) return nullptr;
  return &categories[index];
}

int SoundManager::findCategoryIndex(int id) const {
  for (int i = 0; i < categoryCount; ++i)
    if (categories[i].id == id) return i;
  return -1;
}

// Returns an index, or -2 for a null name or a failed buffer. The name is matched without regard
// to case, and the same name under another category gets its own prototype.
int SoundManager::getPrototype(const char* name, int categoryId) {
  if (!name) return -2;
  for (size_t i = 0; i < prototypes.size(); ++i) {
    const ProtoSound& p = prototypes[i];
    int pid = p.categoryIndex >= 0 ? categories[p.categoryIndex].id : -1;
    if (pid == categoryId && strcasecmp(p.name, name) == 0) return (int)i;
  }
  unsigned buffer = createBuffer(name);
  if (!buffer) return -2;
  ProtoSound p;
  p.buffer = buffer;
  p.duration = getBufferDuration(buffer);
  std::strncpy(p.name, name, sizeof(p.name) - 1);
  p.categoryIndex = findCategoryIndex(categoryId);
  prototypes.push_back(p);
  return (int)prototypes.size() - 1;
}

// The pointer can go stale once a new prototype makes the vector reallocate.
ProtoSound* SoundManager::getPrototype(int index) {
  if (index < 0 || index >= (int)prototypes.size()) return nullptr;
  return &prototypes[index];
}

void SoundManager::disposePrototype(int index) {
  ProtoSound* p = getPrototype(index);
  if (!p) return;
  releaseBuffer(p->name);
  // The entry stays in the vector, because removing it would shift the indexes that slots hold.
  p->buffer = 0;
}

static void copy3(float* out, const float* v) {
  for (int i = 0; i < 3; ++i) out[i] = v ? v[i] : 0.0f;
}

void SoundManager::stopAllSounds(int mask) {
  for (size_t i = 0; i < slotIds.size(); ++i) {
    if (slotIds[i] == -1) continue;
    const ProtoSound* p = getPrototype(slots[i].prototype);
    if (!p) continue;
    // A prototype of an unknown category has no id: only "all" reaches it.
    bool match = p->categoryIndex >= 0 ? (categories[p->categoryIndex].id & mask) != 0 : mask == -1;
    if (match) slots[i].state = PlayingSound::STOP_REQUESTED;
  }
  advance();
}

void SoundManager::resetIterator() { iterator = -1; }

PlayingSound* SoundManager::nextPlayingSound() {
  // -2 marks a finished walk, which stays finished until resetIterator(). The slot just returned
  // may be deleted during the walk, since the search resumes after it.
  if (iterator == -2) return nullptr;
  for (int i = iterator + 1; i < (int)slotIds.size(); ++i) {
    if (slotIds[i] != -1) {
      iterator = i;
      return &slots[i];
    }
  }
  iterator = -2;
  return nullptr;
}

void SoundManager::deleteSound(int slot) {
  if (slot >= 0 && slot < (int)slotIds.size()) slotIds[slot] = -1;
}

// Free slots are returned too, as slotIds is not consulted.
PlayingSound* SoundManager::getSlot(int slot) {
  if (slot < 0 || slot >= (int)slots.size()) return nullptr;
  return &slots[slot];
}

void SoundManager::setListenerPos(const float* v) { copy3(listenerPos, v); }
void SoundManager::setListenerVel(const float* v) { copy3(listenerVel, v); }
void SoundManager::setListenerOrient(const float* forward, const float* up) {
  copy3(listenerForward, forward);
  copy3(listenerUp, up);
}

void SoundManager::setGlobalVolume(float volume) { mixer.setMasterVolume(volume); }
