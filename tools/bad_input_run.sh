#!/usr/bin/env bash
# Runs the release game (its own heaps) against broken data, bad settings and
# bad invocations, each bounded by a timeout, and checks its exit status and
# the message it gives. Usage: tools/bad_input_run.sh [build folder]
# The build folder needs `game` and `make_demo_data` (make build makes both).
set -uo pipefail
BUILD="$(cd "${1:-build}" && pwd)"
GAME="$BUILD/game"
LIMIT=20  # seconds per case; a hang fails the case
# The recording graphics and sound back ends: no desktop is needed or touched.
export HEADLESS=1
[[ -x "$GAME" && -x "$BUILD/make_demo_data" ]] || { echo "bad_input_run: no game in $BUILD" >&2; exit 1; }

WORK="$(mktemp -d "${TMPDIR:-/tmp}/bad_input.XXXXXX")"
trap 'chmod -R u+rwx "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
"$BUILD/make_demo_data" "$WORK/demo" > /dev/null || { echo "bad_input_run: demo data failed" >&2; exit 1; }

passed=0
failed=0
ROOT=""
CFG=""

# A fresh copy of the demo tree and an empty settings folder for one case.
fresh() {
  local name="$1"
  ROOT="$WORK/$name/data"
  CFG="$WORK/$name/config"
  mkdir -p "$WORK/$name" "$CFG/zgame"
  cp -r "$WORK/demo" "$ROOT"
}

# A directory entry: sector offset, sector count, name (little-endian words).
dir_entry() {
  perl -e 'print pack("VVa24", $ARGV[0], $ARGV[1], $ARGV[2])' "$1" "$2" "$3"
}

# check NAME WANT_STATUS MESSAGE_REGEX [env assignments...] -- [game path]
check() {
  local name="$1" want="$2" pattern="$3"
  shift 3
  local opts=() sets=() game="$GAME"
  while [[ $# -gt 0 && "$1" != "--" ]]; do
    if [[ "$1" == "-u" ]]; then
      opts+=(-u "$2")
      shift
    else
      sets+=("$1")
    fi
    shift
  done
  [[ $# -gt 0 ]] && shift
  [[ $# -gt 0 ]] && game="$1"
  local out="$WORK/$name.out" start end status
  start=$(date +%s)
  local defaults=(GAME_DATA_ROOT="$ROOT" GAME_FRAMES=3)
  # Unset folders stay unset; otherwise settings go to this case's own folder.
  [[ " ${opts[*]} " == *" XDG_CONFIG_HOME "* ]] || defaults+=(XDG_CONFIG_HOME="$CFG" XDG_DATA_HOME="$CFG")
  env "${opts[@]}" "${defaults[@]}" "${sets[@]}" timeout -k 2 "$LIMIT" "$game" < /dev/null > "$out" 2>&1
  status=$?
  end=$(date +%s)
  local why=""
  if [[ $status -eq 124 || $status -eq 137 ]]; then
    why="hung (killed after ${LIMIT}s)"
  elif [[ $status -ne $want ]]; then
    why="status $status, wanted $want"
  elif ! grep -Eq -- "$pattern" "$out"; then
    why="no line matching '$pattern'"
  elif [[ $(wc -l < "$out") -gt 60 ]]; then
    why="$(wc -l < "$out") lines of output"
  fi
  if [[ -z "$why" ]]; then
    passed=$((passed + 1))
    printf 'ok    %-34s status %d, %ds: %s\n' "$name" "$status" $((end - start)) \
      "$(grep -Em1 -- "$pattern" "$out" | cut -c1-110)"
  else
    failed=$((failed + 1))
    printf 'FAIL  %-34s %s\n' "$name" "$why"
    sed 's/^/      | /' "$out" | tail -n 15
  fi
}

SUMMARY='zgame: frames=3 '

fresh normal
check normal-run 0 "$SUMMARY"

# --- Files too large for memory, or never ending ---------------------------------------------
fresh huge-dir
truncate -s 1G "$ROOT/Stream/world.dir"
check huge-world-dir 1 "world.dir.* more than a directory can be"

fresh settings-dev-zero
ln -s /dev/zero "$CFG/zgame/settings.cfg"
check settings-link-to-dev-zero 0 "settings.cfg' is not a regular file"

fresh huge-settings
head -c 3000000 /dev/zero | tr '\0' 'a' > "$CFG/zgame/settings.cfg"
check huge-settings 0 "is not a settings file"

# --- Named pipes at data names: refused at once, never waited on ------------------------------
for target in Stream/world.img Stream/world.dir; do
  fresh "fifo-${target//\//-}"
  rm -f "$ROOT/$target"
  mkfifo "$ROOT/$target"
  check "fifo-${target//\//-}" 1 "'$target' in the data root .* is not a regular file"
done
fresh fifo-version
rm -f "$ROOT/Config/version.cfg"
mkfifo "$ROOT/Config/version.cfg"
check fifo-Config-version.cfg 0 "version.cfg' is not a regular file"
fresh version-one-line
printf '\377\377 not a version file at all' > "$ROOT/Config/version.cfg"
check version-one-line 0 "version.cfg' has no second line: the version is 0"
fresh fifo-settings
mkfifo "$CFG/zgame/settings.cfg"
check fifo-settings.cfg 0 "settings.cfg' is not a regular file"

# --- The data root and the streaming image --------------------------------------------------
fresh root-missing
ROOT="$WORK/root-missing/nothing-here"
check data-root-missing 1 "data root '.*nothing-here' cannot be used: No such file or directory"

fresh root-empty
rm -rf "$ROOT" && mkdir "$ROOT"
check data-root-empty 1 "'Stream/world.img' is missing from the data root '$ROOT'"

fresh root-file
rm -rf "$ROOT" && echo "not a folder" > "$ROOT"
check data-root-a-file 1 "data root '$ROOT' is not a folder"

fresh root-unreadable
if [[ $(id -u) -ne 0 ]]; then
  chmod 000 "$ROOT"
  check data-root-unreadable 1 "data root '$ROOT' cannot (be read|be used).*Permission denied"
  chmod 755 "$ROOT"
else
  # root reads any folder; a folder that is a dangling link is the nearest case
  rm -rf "$ROOT" && ln -s "$WORK/root-unreadable/gone" "$ROOT"
  check data-root-dangling-link 1 "data root '$ROOT' cannot be used: No such file or directory"
fi

fresh image-truncated
truncate -s 2048 "$ROOT/Stream/world.img"
check image-truncated 1 "world.img' in the data root .* is truncated: [0-9]+ of [0-9]+ entries"

fresh image-empty
truncate -s 0 "$ROOT/Stream/world.img"
check image-empty 1 "world.img' in the data root .* cannot be read: it is empty"

fresh image-unreadable
if [[ $(id -u) -ne 0 ]]; then
  chmod 000 "$ROOT/Stream/world.img"
  check image-unreadable 1 "world.img.*(Permission denied|cannot be read)"
else
  rm "$ROOT/Stream/world.img" && mkdir "$ROOT/Stream/world.img"
  check image-is-a-folder 1 "'Stream/world.img' in the data root .* is not a regular file"
fi

fresh escaping-link
rm "$ROOT/Stream/world.img" && ln -s /etc/passwd "$ROOT/Stream/world.img"
check image-links-outside-root 1 "leads outside the data root"

fresh garbage-dir
head -c 65536 /dev/urandom > "$ROOT/Stream/world.dir"
check garbage-directory 1 "world.img' in the data root .* is truncated|world.dir' in the data root .* has no usable entry"

# A world data archive whose one entry claims 3 billion sectors: refused at
# start, never asked of the allocator.
fresh trigger-entry-past-end
mkdir -p "$ROOT/Dat"
head -c 2048 /dev/zero > "$ROOT/Dat/Trigger.IMG"
dir_entry 0 3221225472 yard.dat > "$ROOT/Dat/Trigger.DIR"
check trigger-entry-past-end 1 "Dat/Trigger.IMG' in the data root .* is truncated: 1 of 1 entries"

# --- Bad frame counts ------------------------------------------------------------------------
fresh frames
for frames in -1 abc 0x10 0 99999999999; do
  check "GAME_FRAMES=$frames" 2 "GAME_FRAMES='$frames' is not a frame count" GAME_FRAMES="$frames"
done

# --- Bad picture frames: logged, and the run plays its frames as asked -------------------------
fresh shot-frame
for shot in nowhere -1 0 12x 999999999999; do
  check "GAME_SCREENSHOT_FRAME=$shot" 0 "GAME_SCREENSHOT_FRAME='$shot' is neither a phase" \
    GAME_SCREENSHOT_FRAME="$shot"
done
check shot-frame-phase 0 "zgame: frames=3 " GAME_SCREENSHOT_FRAME=yard
check shot-frame-number 0 "zgame: frames=2 " GAME_SCREENSHOT_FRAME=2

# --- A long executable path ------------------------------------------------------------------
fresh long-path
long="$WORK/long-path"
for i in $(seq 1 12); do long="$long/a-rather-long-folder-name-number-$i-of-twelve"; done
mkdir -p "$long" && cp "$GAME" "$long/game"
[[ ${#long} -gt 512 ]] || echo "bad_input_run: path only ${#long} characters" >&2
check executable-path-over-512 0 "$SUMMARY" -- "$long/game"

# --- Directory entries out of proportion -----------------------------------------------------
for sectors in 100000 2097152; do
  fresh "entry-$sectors"
  dir_entry 1 "$sectors" "huge.ipb" >> "$ROOT/Stream/world.dir"
  truncate -s $(( (sectors + 2) * 2048 )) "$ROOT/Stream/world.img"
  check "entry-of-$sectors-sectors" 0 "1 entries are larger than the 8192 sectors"
done

fresh many-entries
perl -e 'print pack("VVa24", 0, 1, "nosuchmodel$_.nif") for 1..200000' >> "$ROOT/Stream/world.dir"
check 200000-entries-past-capacity 0 "CDirectory: full at 1600 entries"

# --- No home folder --------------------------------------------------------------------------
fresh sound-bank-truncated
head -c 100 "$WORK/demo/audio/xact/Demo.sea" > "$ROOT/audio/xact/Demo.sea"
check sound-bank-truncated 0 "sound bank 'audio.xact.DEMO.sea': .*not loaded.*"
fresh sound-bank-missing
rm "$ROOT/audio/xact/Demo.sea"
check sound-bank-missing 0 "$SUMMARY"
fresh sound-bank-bad-grain
printf '\x63' | dd of="$ROOT/audio/xact/Demo.sea" bs=1 seek=$((16 + 2 * 88)) conv=notrunc 2> /dev/null
check sound-bank-bad-grain 0 "sound bank 'audio.xact.DEMO.sea': a grain script holds a grain"
# The stream playlists: keys out of order, a header past the end of the file
# and a count past the entries leave that playlist out with one line, and
# the run goes on without its streams.
fresh playlist-unsorted
perl -e 'print pack("a4VVVVVVV", "Hash", 2, 9, 256, 0, 3, 512, 0)' > "$ROOT/audio/PLAYLIST/MUSIC.BIN"
head -c 4096 /dev/zero >> "$ROOT/audio/PLAYLIST/MUSIC.BIN"
check playlist-unsorted 0 "playlist audio.PLAYLIST.MUSIC.BIN left out: its keys are out of order"
fresh playlist-offset-past-file
perl -e 'print pack("a4VVVV", "Hash", 1, 9, 1048576, 0)' > "$ROOT/audio/PLAYLIST/AMBS.BIN"
check playlist-offset-past-file 0 "playlist audio.PLAYLIST.AMBS.BIN left out: a header lies past the end"
fresh playlist-count-overruns
perl -e 'print pack("a4VVVV", "Hash", 100000, 9, 256, 0)' > "$ROOT/audio/PLAYLIST/MUSIC.BIN"
check playlist-count-overruns 0 "playlist audio.PLAYLIST.MUSIC.BIN left out: its count overruns the file"
# Interactive music's configuration: a count past the file, a state type
# past the 31 conditions and a level's tracks past the track list leave the
# music without states, with one line, and the run goes on.
fresh imusic-count-overruns
perl -e 'print pack("VVVV", 1000, 0, 0, 0)' > "$ROOT/Audio/CONFIG/IMusic.bin"
check imusic-count-overruns 0 "music: IMusic.bin left out: its counts overrun the file"
fresh imusic-type-past-30
perl -e 'print pack("VVVVCCx62", 1, 0, 0, 0, 40, 0)' > "$ROOT/Audio/CONFIG/IMusic.bin"
check imusic-type-past-30 0 "music: IMusic.bin left out: a state's type is past 30"
fresh imusic-level-past-tracks
perl -e 'print pack("VVVVCCx30CCCCvvvx22", 1, 0, 0, 0, 3, 0, 0, 0, 5, 255, 0, 0, 0)' > "$ROOT/Audio/CONFIG/IMusic.bin"
check imusic-level-past-tracks 0 "music: IMusic.bin left out: a level's tracks run past the track list"
# The world's sound files: a bad line is left out with one line naming the
# first, and the rest of the file is kept.
fresh area-ambience-unknown-area
printf 'Nowhere\tAM_YardBed.rsm\t0.5\t0:00\t23:59\tin:0\tout:0\tall\n' >> "$ROOT/Audio/CONFIG/AreaAmbi.txt"
check area-ambience-unknown-area 0 "audio config 'AreaAmbi.txt': 1 line left out \(first, line 3: unknown area \"Nowhere\"\)"
fresh trigger-ambience-hour-25
printf 'AMB_Yard\tAM_YardBed.rsm\t0.5\t25:00\t23:59\tin:0\tout:0\tall\n' >> "$ROOT/Audio/CONFIG/Triggers.txt"
check trigger-ambience-hour-25 0 "audio config 'Triggers.txt': 1 line left out \(first, line 3: a time is not hh:mm"
fresh reverb-missing-field
printf 'Boys_Dorm\tRoom\t8:00\n' >> "$ROOT/Audio/CONFIG/revxbox.txt"
check reverb-missing-field 0 "audio config 'revxbox.txt': 1 line left out \(first, line 3: a field is missing\)"
fresh trigger-emitter-long-name
perl -e 'print "T_" . ("x" x 100) . "\tMainMap\tDemoMachineHum\tall\n"' >> "$ROOT/Audio/CONFIG/trigemit.txt"
check trigger-emitter-long-name 0 "audio config 'trigemit.txt': 1 line left out \(first, line 2: a name is empty or longer than 63"
fresh no-home
# Text and fonts: a broken archive or font file leaves the blank text or the
# default font, and the run goes on.
fresh text-truncated
truncate -s 100 "$ROOT/Config/Text/AMERICAN.img"
# The directory keeps entries past the image; reading one is what fails.
check text-archive-truncated 0 "text table [0-9A-F]+: text and index run past the archive"
fresh text-bad-magic
printf 'XXXX' | dd of="$ROOT/Config/Text/AMERICAN.img" bs=1 seek=0 conv=notrunc 2> /dev/null
check text-table-bad-magic 0 "text table [0-9A-F]+: bad magic"
fresh text-dir-missing
rm "$ROOT/Config/Text/AMERICAN.dir"
check text-directory-missing 0 'text="  "'
# The English lesson's level-1 word count made 9999 (the text "4" and the first word after
# it overwritten in place): the lesson, started early in its row, reads its 70 words.
fresh english-word-count-9999
perl -e '
  open(my $f, "+<", $ARGV[0]) or die; binmode $f; local $/; my $b = <$f>;
  my $at = index($b, "4\0\0\0C\0A\0T\0\0\0"); die "no word count" if $at < 0;
  seek($f, $at, 0); print $f "9\09\09\09\0\0\0";' "$ROOT/Config/Text/AMERICAN.img"
check english-word-count-9999 0 "english: the list 'MGCE_T1G01WORDS' holds 9999 words; 70 are read" \
  GAME_FRAMES= GAME_SCREENSHOT_FRAME=mg-english
fresh fonts-truncated
truncate -s 30 "$ROOT/Config/fonts.bin"
check fonts-bin-truncated 0 "fonts.bin: 30 bytes are too few .*; default font"
# The HUD table: its last record (the tagging meter) cut short by the
# file's last 20 bytes, wherever earlier records leave it, leaves its
# component at its defaults.
fresh hud-table-truncated
truncate -s -20 "$ROOT/Config/hdt/hud_data.htb"
check hud-table-truncated 0 "HUD table: the tagging meter record runs past the end of the file"
# The area light table: a table cut short or naming an area past the last
# keeps what it read before the fault; the run goes on.
fresh light-table-truncated
truncate -s 300 "$ROOT/Graphics/gsa_info.dat"
check light-table-truncated 0 "LightManager: the light table ends inside light 1 of area 0"
fresh light-table-bad-area
printf '\xff' | dd of="$ROOT/Graphics/gsa_info.dat" bs=1 seek=4 conv=notrunc 2> /dev/null
check light-table-bad-area 0 "LightManager: the light table names area 255, beyond the last"
# The mirror list: a line cut short or past 255 characters holds no mirror,
# the others read; a file too big for its buffer leaves no mirrors.
fresh mirrors-short-line
printf '1 2 3 4 5 6 Boys_Dorm\n' >> "$ROOT/Config/Dat/mirrors.dat"
check mirrors-short-line 0 "mirrors.dat: line 3 holds 6 of the 25 fields; it holds no mirror"
fresh mirrors-long-line
head -c 400 /dev/zero | tr '\0' '7' >> "$ROOT/Config/Dat/mirrors.dat"
check mirrors-long-line 0 "mirrors.dat: line 3 is longer than 255 characters"
fresh mirrors-huge
head -c 200000 /dev/zero | tr '\0' '#' > "$ROOT/Config/Dat/mirrors.dat"
check mirrors-huge 0 "mirrors.dat.* does not fit a buffer of 114688 bytes"
# The older particle system's configuration: a file too big for its buffer
# or one giving too few kinds leaves the missing kinds unset; the run goes on.
fresh particle-cfg-huge
head -c 200000 /dev/zero | tr '\0' '#' > "$ROOT/Config/PARTICLE.CFG"
check particle-cfg-huge 0 "PARTICLE.CFG: could not be read"
fresh particle-cfg-short
printf '; nothing but\nRAIN 1 2 3\n;the end\n' > "$ROOT/Config/PARTICLE.CFG"
check particle-cfg-short 0 "PARTICLE.CFG: 1 of 6 particle kinds given"

# The demo ped's animated model: damaged files leave it unanimated; the run
# goes on.
fresh hierarchy-truncated
truncate -s 60 "$ROOT/Anim/DEMOPED.HXD"
check hierarchy-truncated 0 "DEMOPED is not a readable hierarchy file"
fresh anim-group-truncated
truncate -s 30 "$ROOT/Anim/DemoPed.AGR"
check anim-group-truncated 0 "the keys of an animation are cut short"
fresh model-bad-version
printf 'XXXX' | dd of="$ROOT/models/peds/DEMO_PED.MXD" bs=1 seek=0 conv=notrunc 2> /dev/null
check model-bad-version 0 "DEMO_PED is not a model file of version 1.06"
fresh control-rig-truncated
truncate -s 60 "$ROOT/Anim/MOT_CTRL.HXD"
check control-rig-truncated 0 "MOT_CTRL is not a readable hierarchy file"
fresh model-list-short
printf '\x05\x00\x00\x00' > "$ROOT/models/peds/MXDs.MGR"
check model-list-short 0 "MXDs.MGR ends after 0 of its 5 models"

# The demo actor's file cut short, or its clips gone: the run goes on
# without the actor.
fresh actor-file-truncated
truncate -s 40 "$ROOT/models/demo_actor.kfm"
check actor-file-truncated 0 "the demo actor 'models/demo_actor.kfm' could not be read"
fresh actor-clips-missing
rm "$ROOT/models/demo_actor.kf"
check actor-clips-missing 0 "the demo actor's model or clips could not be loaded"

# A road and sidewalk network past its tables: refused whole with one line,
# the network stays empty and the game runs on.
fresh grids-past-capacity
sed -i 's/^NCARGRIDNODES .*/NCARGRIDNODES 1800/' "$ROOT/Config/GRIDS.dat"
check grids-past-capacity 0 "paths: CONFIG.GRIDS.dat refused: more nodes than 1750"
# The population file: garbage reads as whatever numbers it holds, a file
# past 1 MiB reads as empty; the game runs on either way.
fresh pedpop-garbage
head -c 4096 /dev/urandom > "$ROOT/Config/Dat/PedPop.dat"
check pedpop-garbage 0 "$SUMMARY"
fresh pedpop-huge
head -c 2000000 /dev/zero | tr '\0' '7' > "$ROOT/Config/Dat/PedPop.dat"
check pedpop-huge 0 "population: PedPop.dat is larger than 1048576 bytes; read as empty"
# The vehicle population file: an area name past 23 characters is refused with one line and the
# game runs on; a file past 1 MiB reads as empty.
fresh vehpop-long-name
printf 'Main_Map_And_A_Name_Far_Too_Long\r\n1 1 0 0\r\n' > "$ROOT/Config/Dat/VehPop.dat"
check vehpop-long-name 0 "VehPop.dat: an area name of 32 characters is refused"
fresh vehpop-huge
head -c 2000000 /dev/zero | tr '\0' '7' > "$ROOT/Config/Dat/VehPop.dat"
check vehpop-huge 0 "ambient vehicles: VehPop.dat is larger than 1048576 bytes; read as empty"
# The cover profiles: garbage and names past 24 characters read as profiles,
# a file past 1 MiB reads as empty; the game runs on either way.
fresh pedcover-garbage
head -c 4096 /dev/urandom > "$ROOT/Config/Dat/PedCover.dat"
printf '%0400d 1 2 3\r\n' 0 >> "$ROOT/Config/Dat/PedCover.dat"
check pedcover-garbage 0 "$SUMMARY"
fresh pedcover-huge
head -c 2000000 /dev/zero | tr '\0' '7' > "$ROOT/Config/Dat/PedCover.dat"
check pedcover-huge 0 "cover: PedCover.dat is larger than 1048576 bytes; read as empty"
# A texture dictionary cut short: refused with one line, the game runs on.
fresh txd-truncated
truncate -s 40 "$ROOT/TXD/PARTICLE.NFT"
check txd-truncated 0 "texture dictionary 'TXD/PARTICLE.NFT' could not be read"
# The world markers' pointer model cut short: no pointer is drawn, the game runs on.
fresh marker-model-truncated
truncate -s 40 "$ROOT/Models/pointer.nif"
check marker-model-truncated 0 "pointer.nif' does not load"
# The title's front-end textures cut short: the title shows without them.
fresh fe-textures-truncated
truncate -s 40 "$ROOT/TXD/fe1.TXD"
check fe-textures-truncated 0 "texture dictionary 'TXD/fe1.TXD' could not be read"

# The mission table: without it the game runs with no missions.
fresh mission-table-missing
perl -0777 -pi -e 's/Missions\.cat/Missionz.cat/' "$ROOT/Act/Act.DIR"
check mission-table-missing 0 "CMissionMgr::Load: no mission tree 'MissionBank'"

# The ped files and the walking tree: without them the game runs, its peds
# on default types and statistics, or with no peds at all.
fresh ped-types-missing
rm -f "$ROOT/Config/Dat/PED.DAT"
check ped-types-missing 0 "ped types: cannot read"
fresh ped-stats-missing
rm -f "$ROOT/Config/Dat/PEDSTATS.DAT"
check ped-stats-missing 0 "ped stats: cannot read"
fresh ped-walking-tree-missing
perl -0777 -pi -e 's/PedLoco\.cat/PedLocz.cat/' "$ROOT/Act/Act.DIR"
check ped-walking-tree-missing 0 "peds: no walking tree"

# The AI's tables: garbage attitudes read as levels of their own, an
# excluder file beyond its load buffer is refused; the game runs on.
fresh attitude-garbage
perl -e 'print map { chr(($_ * 37) % 256) } 0..3999' > "$ROOT/Config/Dat/Attitude.dat"
check attitude-garbage 0 "$SUMMARY"
# The factions' clothing opinions: rows past the fifteen factions are
# dropped with one line; garbage reads as unknown opinions; the game runs on.
fresh clothing-opinions-too-many
for i in $(seq 1 40); do echo "LIKE LIKE LIKE LIKE LIKE LIKE LIKE LIKE LIKE LIKE LIKE"; done \
  > "$ROOT/Config/Dat/clthopin.dat"
check clothing-opinions-too-many 0 "rows past the 15 factions"
fresh clothing-opinions-garbage
perl -e 'print map { chr(($_ * 53) % 256) } 0..3999' > "$ROOT/Config/Dat/clthopin.dat"
check clothing-opinions-garbage 0 "$SUMMARY"
fresh excluder-too-large
head -c 200000 /dev/zero | tr '\0' 'x' > "$ROOT/data/excluder.dat"
check excluder-too-large 0 "excluder.dat is larger than its load buffer"

# The upgrade table: garbage reads as names of its own, a name over 23
# characters is cut with one line; the game runs on.
fresh unlock-garbage
perl -e 'print map { chr(($_ * 41) % 256) } 0..3999' > "$ROOT/Config/Dat2/Unlock.dat"
check unlock-garbage 0 "$SUMMARY"
fresh unlock-long-name
printf 'UpgradeHealthAndThenSomeMoreLetters 25\n' > "$ROOT/Config/Dat2/Unlock.dat"
check unlock-long-name 0 "Unlock.dat: name 'UpgradeHealthAndThenSom...' is longer than 23 characters; cut"

# Mesh link points: garbage and too many points are read as far as they go.
fresh meshlink-garbage
perl -e 'print map { chr(($_ * 53) % 256) } 0..3999; print "1 2 3\n" x 40' > "$ROOT/Config/MeshLink.dat"
check meshlink-garbage 0 "$SUMMARY"

# Effect files: a source that does not read and a compiled effect cut short
# are refused; the checkered box is drawn as its properties say.
fresh effect-garbage
perl -e 'print map { chr(($_ * 31) % 256) } 0..2999' > "$ROOT/Shaders/EffectBox.fx"
check effect-garbage 0 "no effect in .Shaders. could be loaded"
fresh effect-compiled-short
rm "$ROOT/Shaders/EffectBox.fx"
printf 'ZFXB\001\000\000\000\377\377' > "$ROOT/Shaders/EffectBox.fxb"
check effect-compiled-short 0 "no effect in .Shaders. could be loaded"

# GAME_LOAD_SLOT: a name that is no slot, a slot never saved and a slot file
# of garbage each load nothing, and the run goes on.
fresh load-slot-bad
check load-slot-bad 0 "GAME_LOAD_SLOT='../1' is not a slot" GAME_LOAD_SLOT=../1
fresh load-slot-missing
check load-slot-missing 0 "slot 0 could not be loaded" GAME_LOAD_SLOT=0
fresh load-slot-garbage
head -c 22260 /dev/zero | tr '\0' 'z' > "$CFG/zgame/ZelkoFile1"
check load-slot-garbage 0 "slot 0 could not be loaded" GAME_LOAD_SLOT=0

# A settings file planted where the old fallback looked must never be read.
planted=""
if [[ ! -e /tmp/.config ]]; then
  mkdir -p /tmp/.config/zgame && printf 'planted line\n' > /tmp/.config/zgame/settings.cfg
  planted=1
fi
check home-unset 0 "$SUMMARY" -u HOME -u XDG_CONFIG_HOME -u XDG_DATA_HOME
if grep -q "/tmp/.config" "$WORK/home-unset.out"; then
  echo "FAIL  home-unset: settings were read from the shared temporary folder"
  failed=$((failed + 1))
fi
[[ -n "$planted" ]] && rm -rf /tmp/.config

# --- Scripts ---------------------------------------------------------------------------------
# One instruction of the yard's script patched: its first numeric loop's start
# made a plain jump, which Lua's own load check lets through.
fresh script-loop-start-patched
perl -e '
  open(my $f, "+<", $ARGV[0]) or die; binmode $f; local $/; my $b = <$f>;
  for my $at (12 .. length($b) - 4) {
    my $w = unpack("V", substr($b, $at, 4));
    next unless ($w & 0x3f) == 32;
    my $j = ($w >> 14) - 131071; my $l = $at + 4 * ($j + 1);
    next if $j < 1 || $l + 4 > length($b);
    my $w2 = unpack("V", substr($b, $l, 4));
    next unless ($w2 & 0x3f) == 31 && (($w2 >> 6) & 0xff) == (($w >> 6) & 0xff);
    seek($f, $at, 0); print $f pack("V", ($w & ~0x3f) | 22); last;
  }' "$ROOT/Scripts/Scripts.IMG"
# The mission phase starts the yard's mission at frame 91, after the title and the walk.
check script-loop-start-patched 0 "script Scripts/Demo_Yard.lur: damaged compiled script" \
  GAME_FRAMES=100

# The handling table: a file cut before its end line is refused whole; a line naming no
# handling id is refused alone. The run goes on either way.
fresh handling-no-end
head -c 60 "$WORK/demo/Config/HANDLING.CFG" > "$ROOT/Config/HANDLING.CFG"
check handling-no-end 0 "HANDLING.CFG: no ';the end' line; not loaded"
fresh handling-unknown-name
printf 'ZEPPELIN 5000\r\n' | cat - "$WORK/demo/Config/HANDLING.CFG" > "$ROOT/Config/HANDLING.CFG"
check handling-unknown-name 0 "HANDLING.CFG line 1: 'ZEPPELIN' is not a handling name"

# Display settings the adapter cannot show (too wide a shape) give way to the defaults,
# written back; a value wider than 32 bits is refused the same way.
fresh display-too-wide
K="user/Software/Halvorn Games/Zelko Mirrowen Edition/A0"
printf '%s\n' "$K/RESW=2560" "$K/RESH=1080" "$K/AA=1" "$K/VS=0" "$K/SHA=0" "$K/WIN=1" \
  > "$CFG/zgame/settings.cfg"
check display-too-wide 0 "display settings: 2560x1080 AA 1 SHA 0 windowed do not suit the adapter"
fresh display-word-too-wide
printf '%s\n' "$K/RESW=4294967296" > "$CFG/zgame/settings.cfg"
check display-word-too-wide 0 "display settings: '.*RESW' is not a 32-bit value"

# A new gallery starts with the default photo; a damaged one is shown black in the
# album (the whole demo runs, past the album row) and the run goes on.
fresh gallery-photo-damaged
head -c 5000 /dev/zero | tr '\0' 'x' > "$ROOT/Config/Dat/kewl.dat"
check gallery-photo-damaged 0 "photo 0: its picture is damaged; shown black" GAME_FRAMES=2690

# The weapon accessory table: no file, more than a hundred blocks, a block without its
# chance or its season flag, names past the shared name table. Each is one log line and
# the run goes on.
fresh acswpn-missing
rm -f "$ROOT/Config/Dat/acswpn.dat"
check acswpn-missing 0 "acswpn: cannot open"
fresh acswpn-too-many
for _ in $(seq 101); do cat "$WORK/demo/Config/Dat/acswpn.dat"; done > "$ROOT/Config/Dat/acswpn.dat"
check acswpn-too-many 0 "acswpn: more than 100 WeaponPedPair blocks"
fresh acswpn-no-chance
grep -v Probablility "$WORK/demo/Config/Dat/acswpn.dat" > "$ROOT/Config/Dat/acswpn.dat"
check acswpn-no-chance 0 "acswpn: a WeaponPedPair without Probablility"
fresh acswpn-no-season
grep -v WinterOnly "$WORK/demo/Config/Dat/acswpn.dat" > "$ROOT/Config/Dat/acswpn.dat"
check acswpn-no-season 0 "acswpn: a WeaponPedPair without WinterOnly"
fresh acswpn-too-many-names
for i in $(seq 20); do
  printf 'WeaponPedPair\n\tBEGIN\n\t\tPed "p%d"\n\t\tWeapon "w%d"\n\t\tSocketOnPed "s%d"\n' "$i" "$i" "$i"
  printf '\t\tSocketOnWeapon "t%d"\n\t\tProbablility 100\n\t\tWinterOnly 0\n\tEND\n' "$i"
done > "$ROOT/Config/Dat/acswpn.dat"
check acswpn-too-many-names 0 "acswpn: [0-9]+ WeaponPedPair blocks ignored: their names pass"

# The radar's three text files: an exit index past the 36, a route line with
# more than 64 values, an area type not in the list and a 10 MB line are
# skipped or read as far as they go, as the files always were, with no word.
fresh radar-exit-36
printf 'Boys_Dorm 36 1 2 3\nBoys_Dorm -1 1 2 3\n' >> "$ROOT/Config/Dat/ExitLocs.dat"
check radar-exit-36 0 "$SUMMARY"
fresh radar-routes-past-64
{ printf 'MainMap'; for i in $(seq 80); do printf ' %d' $((i % 40)); done; echo; } \
  >> "$ROOT/Config/Dat/BlipLocs.dat"
check radar-routes-past-64 0 "$SUMMARY"
fresh radar-box-unknown-type
printf 'Boys_Dorm 0 10 0 10 0 5 Basement\n' >> "$ROOT/Config/Dat/areabbox.dat"
check radar-box-unknown-type 0 "$SUMMARY"
fresh radar-long-line
head -c 10000000 /dev/zero | tr '\0' '7' >> "$ROOT/Config/Dat/areabbox.dat"
check radar-long-line 0 "$SUMMARY"
# The sky's dome layer: a damaged or missing scene file adds no layer, with one line.
fresh sky-dome-damaged
head -c 40 "$WORK/demo/models/skydome/demo_sky.nif" > "$ROOT/models/skydome/demo_sky.nif"
check sky-dome-damaged 0 "sky: the dome layer '.*demo_sky.nif' does not load"
fresh sky-dome-missing
rm -f "$ROOT/models/skydome/demo_sky.nif"
check sky-dome-missing 0 "sky: the dome layer '.*demo_sky.nif' does not load"
# The area data file's named paths: a path that claims two billion points
# reads the one it holds and stops, with one line.
fresh path-points-past-block
printf 'NPATHS 1\nPATH\n\tBEGIN\n\t\tPATHNAME "Bad"\n\t\tNPATHPOINTS 2000000000\n\t\tPATHPOINT 1, 2, 3\n\tEND\n' \
  > "$WORK/path-points.txt"
head -c 2048 /dev/zero | dd of="$WORK/path-points.txt" bs=1 seek="$(stat -c %s "$WORK/path-points.txt")" \
  count=$((2048 - $(stat -c %s "$WORK/path-points.txt"))) conv=notrunc 2> /dev/null
cp "$WORK/path-points.txt" "$ROOT/Dat/Trigger.IMG"
dir_entry 0 1 demo_doors.dat > "$ROOT/Dat/Trigger.DIR"
check path-points-past-block 0 'paths: "Bad" claims 2000000000 points and holds 1; the rest is not read'
# Its points of interest: a list that claims two billion reads the one it holds and stops,
# with one line.
fresh poi-points-past-block
printf 'NPOIS 1\nPOI\n\tBEGIN\n\t\tNAME "Bad"\n\t\tNPOIPOINTS 2000000000\n\t\tTYPE "Spectator"\n\tEND\n' \
  > "$WORK/poi-points.txt"
head -c 2048 /dev/zero | dd of="$WORK/poi-points.txt" bs=1 seek="$(stat -c %s "$WORK/poi-points.txt")" \
  count=$((2048 - $(stat -c %s "$WORK/poi-points.txt"))) conv=notrunc 2> /dev/null
cp "$WORK/poi-points.txt" "$ROOT/Dat/Trigger.IMG"
dir_entry 0 1 demo_doors.dat > "$ROOT/Dat/Trigger.DIR"
check poi-points-past-block 0 'world data: POI list "Bad" holds 1 of its 2000000000 POIs'
# --- The engine sample's scene file of entities -------------------------------------------------
# A broken "scenes/demo.gsa" is reported with its context and refused whole;
# the sample runs on without it. Run in a folder of its own (its screenshots
# land there).
if [[ -x "$BUILD/engine_sample" ]]; then
  SAMPLE_RUN="$WORK/engine_sample.sh"
  printf '#!/bin/sh\nmkdir -p "%s/sample" && cd "%s/sample" && exec "%s/engine_sample" -test\n' \
    "$WORK" "$WORK" "$BUILD" > "$SAMPLE_RUN"
  chmod +x "$SAMPLE_RUN"
  fresh gsa-not-xml
  printf '<GSA Major="1" Minor="0" Patch="0"><OBJECTS>' > "$ROOT/scenes/demo.gsa"
  check gsa-scene-not-xml 0 "GSA File Error: scenes.demo.gsa: The GSA file could not be parsed as valid XML" \
    -- "$SAMPLE_RUN"
  fresh gsa-unknown-component
  sed -i 's/<COMPONENT RefLinkID="1" \/>/<COMPONENT RefLinkID="99" \/>/' "$ROOT/scenes/demo.gsa"
  check gsa-scene-unknown-component 0 "GSA File Error: scenes.demo.gsa: Invalid component RefLinkID" \
    -- "$SAMPLE_RUN"
  # The UI skin's border file and the font it names are read at start-up:
  # either broken, the UI cannot be set up and the sample ends with 1. A
  # skin texture that cannot be read is the error image, and the sample runs.
  fresh ui-border-bad-line
  printf 'NOT_A_PICTURE 0 0 8 8\n' >> "$ROOT/UISkinFull.bdr"
  check ui-border-bad-line 1 "ui skin: the border file 'UISkinFull.bdr' has a line this skin cannot read" \
    -- "$SAMPLE_RUN"
  fresh ui-skin-cut
  truncate -s 100 "$ROOT/UISkinFull.dds"
  check ui-skin-cut 0 "image files: a DirectDraw surface ends inside its header" -- "$SAMPLE_RUN"
  fresh ui-font-cut
  truncate -s 10 "$ROOT/UIFontLow.nff"
  check ui-font-cut 1 "font: 'UIFontLow.nff' is not a font file this engine reads" -- "$SAMPLE_RUN"
  # The image files the sample's boxes are drawn with: a broken one is
  # refused with one line, the error image stands in and the sample runs on.
  fresh image-tga-cut
  truncate -s 28 "$ROOT/textures/demo_rle.tga"
  check image-tga-cut 0 "image files: a Targa file's pixels end at row" -- "$SAMPLE_RUN"
  fresh image-bmp-cut
  truncate -s 200 "$ROOT/textures/demo_palette.bmp"
  check image-bmp-cut 0 "image files: a 16x16 bitmap of 8 bits needs [0-9]+ bytes after its headers" \
    -- "$SAMPLE_RUN"
  fresh image-sgi-cut
  truncate -s 600 "$ROOT/textures/demo_rle.sgi"
  check image-sgi-cut 0 "image files: an SGI image's row tables run past the file's end" -- "$SAMPLE_RUN"
  fresh image-dds-level-cut
  truncate -s 300 "$ROOT/textures/demo_dxt5.dds"
  check image-dds-level-cut 0 "image files: a DirectDraw surface's 5 levels of 1 faces need 368 bytes" \
    -- "$SAMPLE_RUN"
fi
# The effect files: a count past what the packed fields name, a curve key
# past the float store, an unknown type name and a missing child definition
# each leave the rest unread with one line, and the run goes on.
fresh fx-count-billion
awk 'NR==5{$0="\t\tInt 1000000000"}1' "$WORK/demo/Config/FxDefCnt.ct" > "$ROOT/Config/FxDefCnt.ct"
check fx-count-billion 0 'effects: the count file asks for 1000000000 "Effect" definitions'
fresh fx-key-past-store
sed '0,/IndexTs 0/s//IndexTs 900/' "$WORK/demo/Config/Effects.bft" > "$ROOT/Config/Effects.bft"
check fx-key-past-store 0 "effects: 'Config/Effects.bft': an interpolator's keys .* lie past the float store"
fresh fx-unknown-type
sed '0,/"ColorSize"/s//"ColourSize"/' "$WORK/demo/Config/Effects.bft" > "$ROOT/Config/Effects.bft"
check fx-unknown-type 0 'effects: .*unknown definition type name "ColourSize"'
fresh fx-missing-child
sed '0,/UseParticleSourceEmitter FALSE/s//UseParticleSourceEmitter TRUE/' "$WORK/demo/Config/Effects.bft" \
  > "$ROOT/Config/Effects.bft"
check fx-missing-child 0 'effects: .*holds no "Definition" for it'
# The step effects: a surface the table does not know is skipped, bytes with
# no section and a missing file leave every surface without step effects,
# each with one line.
fresh fx-step-unknown-surface
sed 's/"DIRT"/"DIRTY"/' "$WORK/demo/Config/Dat/ColStpEf.dat" > "$ROOT/Config/Dat/ColStpEf.dat"
check fx-step-unknown-surface 0 "effects: a step effect names the surface 'DIRTY', which is not known"
fresh fx-step-garbage
perl -e 'print map { chr(($_ * 53) % 256) } 0..3999' > "$ROOT/Config/Dat/ColStpEf.dat"
check fx-step-garbage 0 "effects: 'Config/Dat/ColStpEf.dat' holds no SurfaceStepEffect section"
fresh fx-step-missing
rm -f "$ROOT/Config/Dat/ColStpEf.dat"
check fx-step-missing 0 "effects: the step effect file 'Config/Dat/ColStpEf.dat' cannot be read"
# The area glow settings: an unknown area and an unreadable line are
# skipped, a missing file leaves every area without glow, each with one line.
fresh fx-glow-unknown-area
sed 's/^Boys_Dorm /Boys_Dormx /' "$WORK/demo/Config/effects.dat" > "$ROOT/Config/effects.dat"
check fx-glow-unknown-area 0 "effects: the area glow settings name 1 unknown areas .the first 'Boys_Dormx'."
fresh fx-glow-garbage
perl -e 'print map { chr(($_ * 53) % 256) } 0..3999' > "$ROOT/Config/effects.dat"
check fx-glow-garbage 0 "effects: .* lines of the area glow settings do not read as an area's glow"
fresh fx-glow-missing
rm -f "$ROOT/Config/effects.dat"
check fx-glow-missing 0 "effects: the area glow file 'Config/effects.dat' cannot be read; no area glows"
# A post-process effect whose compiled file does not read keeps no handle and
# its passes draw nothing; one with neither compiled file nor source likewise,
# and a source that does not compile leaves no compiled file. The run goes on.
fresh fx-post-garbage
perl -e 'print map { chr(($_ * 61) % 256) } 0..2999' > "$ROOT/ShaderBinaries/ScrFX_DepthOfField.fxb"
check fx-post-garbage 0 "effects: the post-process effect 'ShaderBinaries/ScrFX_DepthOfField.fxb' does not read"
fresh fx-post-missing
rm -f "$ROOT/Shaders/PostProcess/ScrFX_Combine.fxl" "$ROOT/ShaderBinaries/ScrFX_Combine.fxb"
check fx-post-missing 0 "effects: the effect source 'Shaders/PostProcess/ScrFX_Combine.fxl' cannot be read"
fresh fx-post-source-garbage
rm -f "$ROOT/ShaderBinaries/ScrFX_DepthOfField.fxb"
perl -e 'print map { chr(($_ * 61) % 256) } 0..2999' > "$ROOT/Shaders/PostProcess/ScrFX_DepthOfField.fxl"
check fx-post-source-garbage 0 "effects: the effect source 'Shaders/PostProcess/ScrFX_DepthOfField.fxl' does not read"
fresh fx-textures-missing
rm -f "$ROOT/TXD/Effects.NFT"
check fx-textures-missing 0 "effects: the effect textures 'TXD/Effects.NFT' could not be read"
# The surface grip and hardness files: a grip row cut short, a hardness file past 128 lines
# or with more than 32 words on a line, are refused whole with one line; the run goes on.
fresh surface-short-row
printf 'ice 1\r\nroad 1 1\r\ndefault 1 1\r\n' > "$ROOT/Config/Dat/SURFACE.DAT"
check surface-short-row 0 "SURFACE.DAT: row 2 ends before its value 2; the grip table is not changed"
fresh hardness-too-long
{ echo HEADER; for i in $(seq 1 128); do echo "s$i HARD"; done; } > "$ROOT/Config/Dat/Hardness.dat"
check hardness-too-long 0 "Hardness.dat: more than 128 lines; no surface has a hardness"
fresh hardness-too-wide
{ echo HEADER; printf 's HARD'; printf ' w%.0s' $(seq 1 31); echo; } > "$ROOT/Config/Dat/Hardness.dat"
check hardness-too-wide 0 "Hardness.dat: line 2 holds more than 32 words; no surface has a hardness"
# The lip file streamed at start-up: a line whose samples run past the sample
# block is refused with one line; streaming gives the item up and says so.
item_sector() {
  perl -e 'open(F, "<", $ARGV[0]) or exit 1; binmode F; local $/; my $d = <F>;
    for (my $i = 0; $i + 32 <= length $d; $i += 32) {
      my ($o, $c, $n) = unpack("VVZ24", substr($d, $i, 32));
      if (lc $n eq lc $ARGV[1]) { print $o; exit 0 } } exit 1' "$1" "$2"
}
fresh lip-samples-past-block
lip_at=$(item_sector "$ROOT/Stream/world.dir" lipfile_000.lip)
printf '\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x80\x3f\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xff' |
  dd of="$ROOT/Stream/world.img" bs=2048 seek="$lip_at" conv=notrunc 2> /dev/null
check lip-samples-past-block 1 "Lip file lipfile_000: line 0 has samples past the 1-byte sample block"
# The demo cutscene's camera block, read as the cutscene loads: a count past
# its lines, a line over 191 characters and a key before the one above it are
# each refused with one line, and the camera stays where it was. The run ends
# with the cutscene's phase.
fresh cutscene-camera-count
perl -0pi -e 's/2,\n0\.000000,60\.000000,/9,\n0.000000,60.000000,/' "$ROOT/CUTS/CUTS.IMG"
check cutscene-camera-count 0 "cutscene camera: malformed camera block; block refused" \
  GAME_FRAMES= GAME_SCREENSHOT_FRAME=cutscene
fresh cutscene-camera-long-line
perl -0pi -e 's/0\.000000,\n3\.000000,-4\.000000,/0.000000, 3.000000,-4.000000,/' "$ROOT/CUTS/CUTS.IMG"
check cutscene-camera-long-line 0 "cutscene camera: a line is longer than 191 characters; block refused" \
  GAME_FRAMES= GAME_SCREENSHOT_FRAME=cutscene
fresh cutscene-camera-key-order
perl -0pi -e 's/3\.000000,50\.000000,/-1.00000,50.000000,/' "$ROOT/CUTS/CUTS.IMG"
check cutscene-camera-key-order 0 "cutscene camera: malformed camera block; block refused" \
  GAME_FRAMES= GAME_SCREENSHOT_FRAME=cutscene
# The music lesson's chart, read as its row starts: a chart cut short of its
# records is refused with one line and the lesson plays on with no notes. The
# run ends with the music row, so it is given the time of the whole tour.
fresh music-chart-cut
truncate -s 200 "$ROOT/Config/MusicClassData/demo_chart.bin"
LIMIT=180 check music-chart-cut 0 "music: a chart of [0-9]+ bytes is shorter than its 11 records; the chart is kept" \
  GAME_FRAMES= GAME_SCREENSHOT_FRAME=mg-music
# The dodgeball game tree, loaded as the match starts: without it the match runs on its rules
# and ends normally with its row.
fresh dodgeball-tree-missing
perl -0777 -pi -e 's/DB_Game\.cat/DB_Gamz.cat/' "$ROOT/Act/Act.DIR"
LIMIT=180 check dodgeball-tree-missing 0 "dodgeball: no game tree at /Global/DBGame/Root; the match runs on its rules" \
  GAME_FRAMES= GAME_SCREENSHOT_FRAME=mg-dodgeball
# The participants' own tree, loaded as the match starts: without it they play none, and the
# match still ends normally with its row.
fresh dodgeball-player-tree-missing
perl -0777 -pi -e 's/DB_Player\.cat/DB_Playez.cat/' "$ROOT/Act/Act.DIR"
LIMIT=180 check dodgeball-player-tree-missing 0 "dodgeball: no participant tree at /Global/DBPlayer; the participant plays none" \
  GAME_FRAMES= GAME_SCREENSHOT_FRAME=mg-dodgeball
# The bin's own prop tree, named by its record and found in the stream's list at start-up:
# without it the bin runs no tree, one line says so, and the start goes on.
fresh prop-tree-missing
perl -0777 -pi -e 's/DemoBin\.cat/DemoBiz.cat/' "$ROOT/Stream/world.dir"
check prop-tree-missing 0 "prop [0-9a-f]{8}: no action tree \"/Act/Props/DemoBin.act\" in the tree list; the prop runs none of its own"
echo "bad-input: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
