// A NEWS.LST shaped like those BBSes keep: a few hundred entries of real
// newsgroup names from the big hierarchies and some regional ones, grouped
// under comment lines, numbered and named subtypes and NONE, columns lined
// up with runs of blanks in some stretches and single blanks in others,
// comments after some entries, DOS line ends.  With the names a news feed
// brings that the map lacks, for lookups that read it to the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

// The newsgroups of the sample map, in its order.
inline std::vector<std::string> news_map_groups() {
  // The pieces are joined by the compiler into one string, so each piece but the last ends in a
  // blank; without it the last name of one piece and the first of the next would become one name.
  // The order counts too: news_map_sample() numbers entries by position and opens a section where
  // the first part of the name changes, so a name put in the middle shifts the numbers and the
  // draws after it.
  static constexpr std::string_view kNames =
      "comp.lang.c comp.lang.c++ comp.lang.c++.moderated comp.lang.java.programmer comp.lang.java.help "
      "comp.lang.python comp.lang.perl.misc comp.lang.perl.modules comp.lang.lisp comp.lang.scheme "
      "comp.lang.ada comp.lang.fortran comp.lang.pascal.borland comp.lang.pascal.misc comp.lang.asm.x86 "
      "comp.lang.basic.visual.misc comp.lang.javascript comp.lang.ruby comp.lang.tcl comp.lang.forth "
      "comp.lang.smalltalk comp.lang.functional comp.lang.misc comp.lang.awk comp.lang.prolog "
      "comp.os.linux.misc comp.os.linux.setup comp.os.linux.networking comp.os.linux.hardware "
      "comp.os.linux.x comp.os.linux.development.apps comp.os.linux.development.system "
      "comp.os.linux.announce comp.os.linux.answers comp.os.linux.advocacy comp.os.linux.portable "
      "comp.os.msdos.misc comp.os.msdos.programmer comp.os.msdos.apps comp.os.ms-windows.misc "
      "comp.os.ms-windows.programmer.win32 comp.os.ms-windows.apps.utilities comp.os.os2.misc "
      "comp.os.os2.programmer.misc comp.os.minix comp.os.cpm comp.os.vms comp.os.research "
      "comp.unix.shell comp.unix.programmer comp.unix.admin comp.unix.questions comp.unix.bsd.freebsd.misc "
      "comp.unix.bsd.netbsd.misc comp.unix.bsd.openbsd.misc comp.unix.solaris comp.unix.aix "
      "comp.unix.sco.misc "
      "comp.sys.ibm.pc.hardware.misc comp.sys.ibm.pc.hardware.storage comp.sys.ibm.pc.hardware.video "
      "comp.sys.ibm.pc.games.action comp.sys.ibm.pc.games.rpg comp.sys.ibm.pc.soundcard.misc "
      "comp.sys.mac.system comp.sys.mac.hardware.misc comp.sys.mac.apps comp.sys.amiga.misc "
      "comp.sys.amiga.programmer comp.sys.atari.st comp.sys.cbm comp.sys.apple2 comp.sys.sun.admin "
      "comp.sys.hp.hpux comp.sys.palmtops comp.sys.raspberry-pi comp.arch comp.arch.embedded "
      "comp.arch.fpga comp.compilers comp.databases comp.databases.mysql comp.databases.oracle.server "
      "comp.databases.postgresql comp.dcom.modems comp.dcom.lans.ethernet comp.dcom.telecom "
      "comp.graphics.algorithms comp.graphics.apps.gimp comp.mail.misc comp.mail.sendmail comp.mail.uucp "
      "comp.bbs.misc comp.bbs.waffle comp.protocols.tcp-ip comp.protocols.kermit.misc comp.security.misc "
      "comp.security.unix comp.risks comp.society comp.std.c comp.std.c++ comp.text.tex comp.editors "
      "comp.emacs comp.windows.x comp.infosystems.www.servers.unix comp.infosystems.www.authoring.html "
      "comp.ai comp.ai.neural-nets comp.theory comp.programming comp.software-eng comp.virus "
      "comp.binaries.ibm.pc comp.sources.unix comp.sources.misc comp.periphs.printers comp.periphs.scsi "
      "comp.home.automation comp.robotics.misc comp.speech comp.misc "
      "sci.physics sci.physics.research sci.math sci.math.research sci.math.num-analysis sci.stat.math "
      "sci.chem sci.bio.evolution sci.astro sci.astro.amateur sci.space.news sci.space.policy "
      "sci.space.history sci.electronics.design sci.electronics.repair sci.electronics.basics "
      "sci.crypt sci.med sci.med.nutrition sci.energy sci.environment sci.geo.meteorology sci.lang "
      "sci.archaeology sci.skeptic sci.military.naval "
      "rec.arts.sf.written rec.arts.sf.tv rec.arts.sf.movies rec.arts.sf.fandom rec.arts.books "
      "rec.arts.movies.current-films rec.arts.tv rec.arts.comics.misc rec.arts.poems rec.arts.drwho "
      "rec.music.misc rec.music.classical rec.music.beatles rec.music.makers.guitar rec.audio.pro "
      "rec.audio.high-end rec.games.chess.misc rec.games.chess.computer rec.games.go rec.games.bridge "
      "rec.games.frp.dnd rec.games.roguelike.nethack rec.games.pinball rec.games.board "
      "rec.games.video.arcade "
      "rec.sport.soccer rec.sport.tennis rec.sport.football.college rec.sport.baseball rec.sport.hockey "
      "rec.sport.cricket rec.sport.golf rec.autos.misc rec.autos.tech rec.motorcycles rec.bicycles.tech "
      "rec.bicycles.rides rec.boats rec.aviation.piloting rec.aviation.homebuilt rec.radio.amateur.misc "
      "rec.radio.shortwave rec.photo.digital rec.photo.equipment.35mm rec.food.cooking rec.food.recipes "
      "rec.crafts.metalworking rec.crafts.woodturning rec.woodworking rec.gardens rec.pets.cats.misc "
      "rec.pets.dogs.behavior rec.humor rec.humor.funny rec.travel.europe rec.travel.misc rec.backcountry "
      "rec.models.rc.air rec.models.railroad rec.scuba rec.skiing.alpine "
      "news.announce.newusers news.announce.newgroups news.answers news.newusers.questions news.groups "
      "news.admin.misc news.admin.net-abuse.email news.software.readers news.software.nntp news.misc "
      "misc.test misc.test.moderated misc.misc misc.jobs.offered misc.jobs.misc misc.forsale "
      "misc.invest.stocks misc.kids misc.legal misc.writing misc.education misc.fitness.misc "
      "misc.health.diabetes misc.rural misc.transport.rail.americas misc.survivalism "
      "soc.culture.german soc.culture.british soc.culture.french soc.culture.usa soc.culture.japan "
      "soc.culture.indian soc.history soc.history.war.world-war-ii soc.genealogy.misc soc.religion.quaker "
      "soc.women soc.men soc.college soc.politics "
      "talk.politics.misc talk.politics.guns talk.politics.theory talk.origins talk.religion.misc "
      "talk.philosophy.misc talk.environment talk.bizarre "
      "humanities.lit.authors.shakespeare humanities.music.composers.wagner "
      "alt.folklore.urban alt.folklore.computers alt.fan.douglas-adams alt.fan.pratchett alt.usage.english "
      "alt.bbs alt.bbs.ads alt.bbs.lists alt.bbs.internet alt.bbs.doors alt.bbs.fidonet alt.bbs.wildcat "
      "alt.comp.freeware alt.comp.hardware alt.os.linux alt.os.linux.ubuntu alt.os.linux.slackware "
      "alt.sys.pdp11 alt.sys.pdp10 alt.games.doom alt.games.descent alt.games.warcraft alt.tv.simpsons "
      "alt.tv.x-files alt.music.pink-floyd alt.music.nin alt.sport.darts alt.cooking-chat alt.gothic "
      "alt.binaries.pictures.misc alt.binaries.sounds.mp3 alt.binaries.multimedia alt.binaries.test "
      "alt.binaries.warez.ibm-pc alt.binaries.erotica alt.test alt.test.test alt.flame alt.config "
      "alt.internet.services alt.privacy alt.2600 alt.hackers alt.sex alt.drugs alt.conspiracy "
      "alt.atheism alt.astrology alt.paranormal alt.alien.visitors alt.support.depression alt.support.diet "
      "de.comp.lang.c de.comp.lang.java de.comp.os.unix.linux.misc de.comp.os.unix.linux.hardware "
      "de.comp.os.ms-windows.misc de.comp.hardware.misc de.comp.standards de.rec.sf.misc de.rec.musik.machen "
      "de.rec.fahrrad de.rec.tiere.hunde de.rec.spiele.brett+karten de.sci.physik de.sci.mathematik "
      "de.soc.politik.misc de.soc.recht.misc de.etc.bahn.eisenbahntechnik de.etc.finanz.misc "
      "de.alt.test de.test de.newusers.questions de.admin.news.announce "
      "fr.comp.lang.c fr.comp.os.linux.configuration fr.rec.arts.bd fr.sci.physique fr.soc.politique "
      "uk.rec.cycling uk.rec.walking uk.railway uk.politics.misc uk.d-i-y uk.legal uk.media.tv.misc "
      "uk.comp.os.linux uk.test aus.computers.linux aus.cars aus.politics nz.general ca.general "
      "fido.ger.bbs fido.eur.general fido.int.general fido.sysop fidonet.ec.general "
      "gnu.emacs.help gnu.gcc.help gnu.bash.bug gnu.misc.discuss gnu.announce "
      "bit.listserv.ibm-main bit.listserv.tex-l bionet.molbio.genome-program bionet.neuroscience "
      "k12.chat.teacher k12.ed.science "
      "local.general local.sysop local.test local.ads local.chat";
  std::vector<std::string> names;
  std::size_t at = 0;
  // Splits at single blanks: `at` is the start of a name and `end` the blank behind it. For the
  // first name `at` is 0 and `end` 11, giving "comp.lang.c", and the next search starts at 12. Two
  // blanks in a row would yield an empty name.
  while (at < kNames.size()) {
    std::size_t end = kNames.find(' ', at);
    // No blank follows the last name, so it runs to the end of the string. `at` then becomes
    // size() + 1, which ends the loop.
    if (end == std::string_view::npos) end = kNames.size();
    names.emplace_back(kNames.substr(at, end - at));
    at = end + 1;
  }
  return names;
}

// Names a feed brings that the sample map has no entry for.
inline std::vector<std::string> news_map_strangers() {
  // Some of these lie close to entries of the map: "comp.lang.c.moderated" and
  // "local.general.chat" go on where "comp.lang.c" and "local.general" end, so a comparison of the
  // beginning alone would wrongly find them. "junk" has no dot, and neither it nor
  // "control.cancel" belongs to a hierarchy of the map. A name added here must not stand in
  // news_map_groups().
  return {"comp.lang.cobol",
          "comp.os.linux.alpha",
          "comp.sys.next.misc",
          "sci.physics.fusion",
          "rec.arts.anime.misc",
          "rec.sport.rugby",
          "news.admin.hierarchies",
          "misc.consumers",
          "soc.culture.italian",
          "talk.abortion",
          "alt.binaries.movies",
          "alt.fan.tolkien",
          "de.comp.lang.perl",
          "fr.misc.divers",
          "uk.rec.sheds",
          "control.cancel",
          "junk",
          "alt.bbs.pcboard",
          "comp.lang.c.moderated",
          "local.general.chat"};
}

// The map: `groups` in order, with comment lines at the changes of
// hierarchy, numbered subtypes mostly, named subtypes and NONE among them.
inline std::string news_map_sample() {
  const std::vector<std::string> groups = news_map_groups();
  std::string map =
      "; NEWS.LST - newsgroups carried into the message areas\r\n"
      ";\r\n"
      "; subtype   newsgroup                         ; comment\r\n"
      ";\r\n";
  // The fixed start makes each call return the same map. Its first three draws, for ranges 3, 20
  // and 4, are 1, 13 and 3: the first section is aligned, its first entry gets a number, and no
  // note follows. That entry is thus "100", seven blanks and "comp.lang.c".
  std::uint32_t state = 20261222;
  // Gives a number from 0 to range - 1; a range of 0 would divide by zero. Each call moves `state`
  // on, so a draw added, dropped or made in another order changes the rest of the map.
  auto draw = [&state](std::uint32_t range) {
    // A linear congruential step, where unsigned overflow simply wraps modulo 2 to the 32nd. The
    // low bits of such a sequence repeat after short periods, so the result is taken from the
    // upper 16 bits.
    state = state * 1103515245U + 12345U;
    return (state >> 16) % range;
  };
  static const char* const kNamed[] = {"CPROG", "LINUX", "SF", "BBS", "TEST", "MUSIC", "GAMES", "DOS", "HAM"};
  static const char* const kNotes[] = {"moderated",    "busy",        "local echo",        "weekly digest",
                                       "from the hub", "low traffic", "binaries! keep out"};
  // Empty at first, which no first part of a listed name is, so the first group opens a section
  // and `aligned` is drawn before its first use.
  std::string hierarchy;
  bool aligned = true;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const std::string& g = groups[i];
    // For a name without a dot find() gives npos, and substr() then takes the whole name as its
    // hierarchy.
    const std::string top = g.substr(0, g.find('.'));
    // Compares with the group just before only, so a hierarchy split up in the list would get a
    // heading at each return. Whole first parts are compared: "fido" and "fidonet" make two
    // sections.
    if (top != hierarchy) {
      hierarchy = top;
      // The layout is drawn once for a section and holds until the next heading. Two of the three
      // outcomes line the columns up, the third puts single blanks between them.
      aligned = draw(3) != 0;
      map.append("\r\n; --- ").append(top).append(" ---\r\n");
    }
    std::string subtype;
    // Drawn before the name is looked at, so a binaries group uses up this draw like the others.
    // Of the twenty values 0 gives NONE, 1 to 3 a named subtype and 4 to 19 a number.
    const std::uint32_t kind = draw(20);
    if (g.find("binaries") != std::string::npos || kind == 0) {
      // The parity of the same draw picks the spelling, so that the map holds both cases of the
      // word. A binaries group with kind 7 gets "none"; a group that is here because kind is 0
      // gets "NONE", 0 being even.
      subtype = kind % 2 == 0 ? "NONE" : "none";
    } else if (kind < 4) {
      // The range is the length of the array, so names may be added without touching this line,
      // though the picks then change.
      subtype = kNamed[draw(sizeof kNamed / sizeof kNamed[0])];
    } else {
      // The number comes from the position in the whole list: 100 for the first group, 103 for the
      // second, 106 for the third. No two entries share one, so a lookup that stops at the wrong
      // numbered entry shows it by its result. Entries with a name or NONE leave gaps in the row.
      subtype = std::to_string(100 + i * 3);
    }
    map.append(subtype);
    // In an aligned section the subtype is filled up to ten characters: "NONE" gets six blanks,
    // "103" seven. The size test keeps the unsigned subtraction from wrapping to a huge count. A
    // subtype of ten or more characters would still get the one blank that parts it from the
    // group.
    map.append(aligned && subtype.size() < 10 ? 10 - subtype.size() : 1, ' ');
    map.append(g);
    if (draw(4) == 0) {
      if (aligned && g.size() < 34) map.append(34 - g.size(), ' ');
      // About one entry in four has a note, which takes a further draw. A note may hold the word
      // "binaries" without making its entry NONE, as the test above looks at the group alone.
      map.append(" ; ").append(kNotes[draw(sizeof kNotes / sizeof kNotes[0])]);
    }
    map.append("\r\n");
  }
  // The map closes with a blank line and a comment, so its last entry is not its last line.
  map.append("\r\n; end of map\r\n");
  return map;
}

}  // namespace test_support
