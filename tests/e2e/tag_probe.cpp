// Prints an MP3 file's tags, one "name=value" a line: title, artist (every
// one, joined by "; "), album, lyrics and the front cover's size and type.
//   tag_probe FILE
#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tag_probe FILE\n");
    return 2;
  }
  TagLib::MPEG::File file(argv[1]);
  if (!file.isValid()) return 1;
  const TagLib::PropertyMap tags = file.properties();
  std::printf("title=%s\n", tags["TITLE"].toString().toCString(true));
  std::printf("artist=%s\n", tags["ARTIST"].toString("; ").toCString(true));
  std::printf("album=%s\n", tags["ALBUM"].toString().toCString(true));
  std::printf("lyrics=%s\n", tags["LYRICS"].toString().substr(0, 40).toCString(true));
  const TagLib::ID3v2::Tag* id3 = file.ID3v2Tag();
  if (id3 && !id3->frameList("APIC").isEmpty()) {
    const auto* picture = static_cast<TagLib::ID3v2::AttachedPictureFrame*>(id3->frameList("APIC").front());
    std::printf("cover=%u %s\n", picture->picture().size(), picture->mimeType().toCString());
  }
  return 0;
}
