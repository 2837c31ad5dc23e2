// The command parser on its own: what the player sends, and what must be refused.
#include <gtest/gtest.h>
#include "platform/mci/command.h"

namespace {

// A single cmd is reused for every parse in this test, so the later checks also prove that
// ParseMciCommand resets what an earlier command left in it.
TEST(MciCommandParser, ReadsThePlayersCommands) {
  MciCommand cmd;
  ASSERT_EQ(
      ParseMciCommand(
          "open \"http://127.0.0.1:4917/song/media/outer/url?id=347.mp3\" type mpegvideo alias now_mp3", cmd),
      0u);
  EXPECT_EQ(cmd.verb, MciVerb::Open);
  EXPECT_EQ(cmd.address, "http://127.0.0.1:4917/song/media/outer/url?id=347.mp3");
  EXPECT_EQ(cmd.alias, "now_mp3");

  ASSERT_EQ(ParseMciCommand("play now_mp3 from 61234 to 215000", cmd), 0u);
  EXPECT_EQ(cmd.verb, MciVerb::Play);
  EXPECT_TRUE(cmd.hasFrom && cmd.hasTo);
  EXPECT_EQ(cmd.fromMs, 61234u);
  EXPECT_EQ(cmd.toMs, 215000u);

  // The command before this one set both flags. A plain play must clear them, or a caller would
  // take 61234 and 215000 as its own limits. The next one, "to 5", must set hasTo alone.
  ASSERT_EQ(ParseMciCommand("play now_mp3", cmd), 0u);
  EXPECT_FALSE(cmd.hasFrom || cmd.hasTo);
  ASSERT_EQ(ParseMciCommand("play now_mp3 to 5", cmd), 0u);
  EXPECT_TRUE(!cmd.hasFrom && cmd.hasTo && cmd.toMs == 5u);
  // Equal ends are allowed. Only a "to" below its "from" is refused, as "from 10 to 5" is in the
  // table of refusals.
  ASSERT_EQ(ParseMciCommand("play now_mp3 from 0 to 0", cmd), 0u);
  // 4294967295 is 2^32 - 1, the largest value that fits in 32 bits. One more, 4294967296, must be
  // refused as a bad integer and not wrap round to 0.
  ASSERT_EQ(ParseMciCommand("play now_mp3 from 4294967295", cmd), 0u);
  EXPECT_EQ(cmd.fromMs, 4294967295u);

  ASSERT_EQ(ParseMciCommand("Pause now_mp3", cmd), 0u);
  EXPECT_EQ(cmd.verb, MciVerb::Pause);
  ASSERT_EQ(ParseMciCommand("close now_mp3", cmd), 0u);
  EXPECT_EQ(cmd.verb, MciVerb::Close);

  // Volume runs from 0 to 1000 with both ends accepted; 1001 is the first value answered with
  // MCIERR_OUTOFRANGE.
  ASSERT_EQ(ParseMciCommand("setaudio now_mp3 volume to 1000", cmd), 0u);
  EXPECT_EQ(cmd.verb, MciVerb::SetAudio);
  EXPECT_EQ(cmd.volume, 1000u);
  ASSERT_EQ(ParseMciCommand("setaudio now_mp3 volume to 0", cmd), 0u);
  EXPECT_EQ(cmd.volume, 0u);
}

// The last two rows vary the form and not the meaning: capitals, a tab between words, and runs of
// blanks before, between and after them must all give the same item and alias.
TEST(MciCommandParser, StatusItems) {
  const struct {
    const char* text;
    MciStatusItem item;
  } cases[] = {
      {"status now_mp3 position", MciStatusItem::Position},
      {"status now_mp3 length", MciStatusItem::Length},
      {"status now_mp3 volume", MciStatusItem::Volume},
      {"status now_mp3 mode", MciStatusItem::Mode},
      {"STATUS now_mp3 LENGTH", MciStatusItem::Length},
      {"  status\tnow_mp3   Position  ", MciStatusItem::Position},
  };
  for (const auto& c : cases) {
    // A fresh cmd for each row, so an item or alias left by the row before cannot make a check
    // pass.
    MciCommand cmd;
    ASSERT_EQ(ParseMciCommand(c.text, cmd), 0u) << c.text;
    EXPECT_EQ(cmd.verb, MciVerb::Status) << c.text;
    EXPECT_EQ(cmd.alias, "now_mp3") << c.text;
    EXPECT_EQ(cmd.item, c.item) << c.text;
  }
}

TEST(MciCommandParser, KeywordsIgnoreCaseAndQuotesHoldBlanks) {
  MciCommand cmd;
  // Case is ignored for the keywords and the device type, but the address and alias come back as
  // written. The quotes are dropped and the blanks inside them kept.
  ASSERT_EQ(ParseMciCommand("OPEN \"/music/a b.mp3\" TYPE MpegVideo ALIAS \"My Song\"", cmd), 0u);
  EXPECT_EQ(cmd.address, "/music/a b.mp3");
  EXPECT_EQ(cmd.alias, "My Song");
  ASSERT_EQ(ParseMciCommand("open /music/a.mp3 alias x", cmd), 0u) << "type may be left out";
  EXPECT_EQ(cmd.address, "/music/a.mp3");
  ASSERT_EQ(ParseMciCommand("PLAY now_mp3 FROM 1 TO 2", cmd), 0u);
  EXPECT_EQ(cmd.toMs, 2u);
  // Stored aliases keep their case, so comparing them has to go through this key. The test fixes
  // only that the two spellings share a key, not what the key looks like.
  EXPECT_EQ(MciAliasKey("Now_MP3"), MciAliasKey("now_mp3"));
  // The notify flag may stand between other parts of the command: the type and alias after it must
  // still be read.
  ASSERT_EQ(ParseMciCommand("open \"/a.mp3\" NOTIFY type mpegvideo alias x", cmd), 0u);
  EXPECT_TRUE(cmd.notify && !cmd.wait);
  EXPECT_EQ(cmd.alias, "x");
  // cmd still has notify set from the open above, so this also checks that the flag is cleared
  // when the next command says wait.
  ASSERT_EQ(ParseMciCommand("play now_mp3 from 5 Wait", cmd), 0u);
  EXPECT_TRUE(cmd.wait && !cmd.notify);
  EXPECT_EQ(cmd.fromMs, 5u);
}

// The code tells what went wrong: a command that ends too early is a missing parameter, a word
// that does not fit is an unrecognized keyword, and a number with a sign, point or letter is a bad
// integer. An unclosed quote takes in the rest of the text, so that open has no alias left and
// counts as a missing parameter. "volume 500" fails on the keyword because "to" has to come first.
TEST(MciCommandParser, RefusesWhatItDoesNotUnderstand) {
  const struct {
    const char* text;
    MCIERROR error;
  } cases[] = {
      {"", MCIERR_MISSING_COMMAND_STRING},
      {" \t ", MCIERR_MISSING_COMMAND_STRING},
      {"stop now_mp3", MCIERR_UNRECOGNIZED_COMMAND},
      {"playy now_mp3", MCIERR_UNRECOGNIZED_COMMAND},
      {"play", MCIERR_MISSING_PARAMETER},
      {"status \"\" position", MCIERR_MISSING_PARAMETER},
      {"open", MCIERR_MISSING_PARAMETER},
      {"open \"http://h/x.mp3 type mpegvideo alias a", MCIERR_MISSING_PARAMETER},
      {"open \"http://h/x.mp3\" type mpegvideo", MCIERR_MISSING_PARAMETER},
      {"open \"http://h/x.mp3\" type mpegvideo alias", MCIERR_MISSING_PARAMETER},
      {"open \"http://h/x.mp3\" type", MCIERR_MISSING_PARAMETER},
      {"open \"\" type mpegvideo alias a", MCIERR_MISSING_PARAMETER},
      {"open \"http://h/x.mp3\" type waveaudio alias a", MCIERR_INVALID_DEVICE_NAME},
      {"open \"http://h/x.mp3\" shareable alias a", MCIERR_UNRECOGNIZED_KEYWORD},
      {"play now_mp3 from", MCIERR_MISSING_PARAMETER},
      {"play now_mp3 to", MCIERR_MISSING_PARAMETER},
      {"play now_mp3 from abc", MCIERR_BAD_INTEGER},
      {"play now_mp3 from -5", MCIERR_BAD_INTEGER},
      {"play now_mp3 from +5", MCIERR_BAD_INTEGER},
      {"play now_mp3 from 12x", MCIERR_BAD_INTEGER},
      {"play now_mp3 from 1.5", MCIERR_BAD_INTEGER},
      {"play now_mp3 from 4294967296", MCIERR_BAD_INTEGER},
      {"play now_mp3 from 99999999999999999999", MCIERR_BAD_INTEGER},
      {"play now_mp3 from 10 to 5", MCIERR_OUTOFRANGE},
      {"play now_mp3 from 5 sideways", MCIERR_UNRECOGNIZED_KEYWORD},
      {"status now_mp3", MCIERR_MISSING_PARAMETER},
      {"status now_mp3 colour", MCIERR_UNRECOGNIZED_KEYWORD},
      {"status now_mp3 position length", MCIERR_UNRECOGNIZED_KEYWORD},
      {"setaudio now_mp3", MCIERR_MISSING_PARAMETER},
      {"setaudio now_mp3 volume", MCIERR_MISSING_PARAMETER},
      {"setaudio now_mp3 volume to", MCIERR_MISSING_PARAMETER},
      {"setaudio now_mp3 volume 500", MCIERR_UNRECOGNIZED_KEYWORD},
      {"setaudio now_mp3 bass to 5", MCIERR_UNRECOGNIZED_KEYWORD},
      {"setaudio now_mp3 volume to x", MCIERR_BAD_INTEGER},
      {"setaudio now_mp3 volume to 1001", MCIERR_OUTOFRANGE},
      {"setaudio now_mp3 volume to 5 6", MCIERR_UNRECOGNIZED_KEYWORD},
      {"close now_mp3 now", MCIERR_UNRECOGNIZED_KEYWORD},
      {"Pause now_mp3 please", MCIERR_UNRECOGNIZED_KEYWORD},
  };
  for (const auto& c : cases) {
    MciCommand cmd;
    // EXPECT lets the remaining rows run after a failure, and the added quotes make the empty and
    // blank-only commands visible in the message.
    EXPECT_EQ(ParseMciCommand(c.text, cmd), c.error) << "\"" << c.text << "\"";
  }
}

}  // namespace
