#include "SampleFile.h"

SampleFile::~SampleFile() { close(); }

bool SampleFile::open(const std::string& path) {
  close();
  info = SF_INFO{};
  file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return false;
  if (info.channels < 1 || info.channels > 2 || info.samplerate <= 0 || info.frames < 0) {
    close();
    return false;
  }
  return true;
}

void SampleFile::close() {
  if (file) sf_close(file);
  file = nullptr;
}

long long SampleFile::read(short* out, long long frames) {
  if (!file || frames <= 0) return 0;
  return sf_readf_short(file, out, frames);
}

bool SampleFile::readAll(std::vector<short>& out, bool mono) {
  if (!file) return false;
  std::vector<short> all((size_t)info.frames * info.channels);
  long long got = all.empty() ? 0 : read(all.data(), info.frames);
  all.resize((size_t)got * info.channels);
  if (mono && info.channels == 2) {
    out.resize((size_t)got);
    for (long long i = 0; i < got; ++i) out[i] = (short)(((int)all[2 * i] + (int)all[2 * i + 1]) / 2);
  } else {
    out.swap(all);
  }
  return true;
}

void SampleFile::rewind() {
  if (file) sf_seek(file, 0, SEEK_SET);
}
