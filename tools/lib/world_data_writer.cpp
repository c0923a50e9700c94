/*
 * Turns a DatFileSpec into archive text and packs named texts into the trigger archive.
 * WriteDatText sends everything through one TextArchiveWriter in a fixed order: the totals,
 * perimeters with their triggers, paths, point lists, then points of interest. Counts are taken
 * from the vectors themselves, so they agree with the entries that follow. Keys that the spec has
 * no field for get constant values. The two functions do not call each other; the caller passes
 * the finished text on as an item.
 */
#include "tools/lib/world_data_writer.h"

#include "tools/lib/img_archive_writer.h"
#include "tools/lib/text_archive_writer.h"

std::string WriteDatText(const DatFileSpec& spec) {
  TextArchiveWriter w;
  // Triggers are stored per perimeter, so the file total has to be summed: perimeters with 2 and 3
  // triggers give 5 here, and 2 and 3 again beside each perimeter.
  int32_t triggers = 0;
  for (const DatPerimeterSpec& p : spec.perimeters)
    triggers += static_cast<int32_t>(p.triggers.size());
  w.Int("NPATHS", static_cast<int32_t>(spec.paths.size()));
  w.Int("NPOINTS", static_cast<int32_t>(spec.pointLists.size()));
  w.Int("NTRIGGERS", triggers);
  w.Int("NPERIMETERS", static_cast<int32_t>(spec.perimeters.size()));
  w.Int("NPOIS", static_cast<int32_t>(spec.poiLists.size()));
  for (const DatPerimeterSpec& p : spec.perimeters) {
    w.BeginBlock("PERIMETER");
    w.String("PLACEMENT", p.placement);
    w.Bool("ISDOOR", false);
    w.Float("HEIGHT", p.height);
    w.Float("DEPTH", p.depth);
    w.Int("NPERIMETERPOINTS", static_cast<int32_t>(p.points.size()));
    for (const auto& [x, y] : p.points) {
      w.Float("PERIMETERPOINTX", x);
      w.Float("PERIMETERPOINTY", y);
    }
    // The perimeter's block closes before its trigger count, so the triggers follow it as blocks
    // of their own and are not nested inside.
    w.EndBlock();
    w.Int("NTRIGGERS", static_cast<int32_t>(p.triggers.size()));
    for (const DatTriggerSpec& t : p.triggers) {
      w.BeginBlock("TRIGGER");
      w.String("TRIGGERNAME", t.name);
      w.Int("AREACODE", t.areaCode);
      w.Floats3("POSITION", t.position[0], t.position[1], t.position[2]);
      // The yaw goes out twice, as the first of three angles and under its own key; both must come
      // from the same field.
      w.Floats3("YAWPITCHROLL", t.yaw, 0, 0);
      w.Float("YAW", t.yaw);
      w.Float("ZHEIGHT", t.zHeight);
      w.Bool("ISMISSIONSPECIFIC", t.missionSpecific);
      w.Bool("ISLOCKED", t.locked);
      w.Floats3("AMBIENT", 0, 0, 0);
      w.Bool("USETIMECYCLE", false);
      // This flag and the block below test the same condition, so the file never announces
      // population data it does not hold.
      w.Bool("HASPOPULATIONDATA", !t.population.empty());
      w.Bool("FORCEPOPREAD", false);
      if (!t.population.empty()) {
        static const char* const kPeriods[4] = {"POPULATION_DAY", "POPULATION_CLASS",
                                                "POPULATION_NIGHT", "POPULATION_CURFEW"};
        static const char* const kFactions[12] = {"PREFECT", "NERD",       "JOCK",     "DROPOUT",
                                                  "GREASER", "PREPPY",     "STUDENT",  "COP",
                                                  "TEACHER", "TOWNPERSON", "SHOPKEEP", "ZELKO"};
        w.BeginBlock("POPULATIONDATA");
        // Rows past the fourth are ignored, and fewer rows simply give fewer period blocks. This p
        // is the period index and hides the perimeter p of the outer loop.
        for (size_t p = 0; p < 4 && p < t.population.size(); ++p) {
          w.BeginBlock(kPeriods[p]);
          // The total is written as given and is not checked against the faction counts.
          w.Int("TOTAL", t.population[p][0]);
          // Column 0 is the total, so faction f sits at f + 1: COP, index 7, is read from column
          // 8.
          for (size_t f = 0; f < 12; ++f) w.Int(kFactions[f], t.population[p][f + 1]);
          w.Int("CAR", 0);
          w.Int("BIKE", 0);
          w.EndBlock();
        }
        w.EndBlock();
      }
      w.Bool("HASAMBIENTVEHICLEDATA", false);
      w.Bool("FORCEVEHREAD", false);
      w.EndBlock();
    }
  }
  for (const DatPathSpec& path : spec.paths) {
    w.BeginBlock("PATH");
    w.String("PATHNAME", path.name);
    w.Int("AREACODE", path.areaCode);
    w.Int("PATROLTYPE", path.patrolType);
    w.Int("NPATHPOINTS", static_cast<int32_t>(path.points.size()));
    for (const DatPathPointSpec& p : path.points) {
      w.Floats3("PATHPOINT", p.position[0], p.position[1], p.position[2]);
      w.Floats3("POINTYAWPITCHROLL", p.yawPitchRoll[0], p.yawPitchRoll[1], p.yawPitchRoll[2]);
      w.Float("WAITTIME", p.waitTime);
      w.Int("UNID", p.unid);
      // Actions have no block around them, so this count is what tells where they end. WAITTIME
      // appears for the point and again for each action; only its place tells them apart.
      w.Int("NACTIONS", static_cast<int32_t>(p.actions.size()));
      for (const DatPathActionSpec& a : p.actions) {
        w.Int("ACTIONTYPE", a.type);
        w.Floats3("ORIENTATION", a.orientation[0], a.orientation[1], a.orientation[2]);
        w.Float("WAITTIME", a.waitTime);
      }
    }
    w.EndBlock();
  }
  for (const DatPointListSpec& l : spec.pointLists) {
    w.BeginBlock("POINT");
    w.String("POINTNAME", l.name);
    w.Int("AREACODE", l.areaCode);
    w.Int("NPOINTPOINTS", static_cast<int32_t>(l.points.size()));
    for (const DatPointSpec& p : l.points) {
      w.Floats3("POINTPOINT", p.position[0], p.position[1], p.position[2]);
      // Only a heading is kept for a point; it fills the first angle and the other two are zero.
      w.Floats3("POINTYAWPITCHROLL", p.heading, 0, 0);
      w.String("POINTLABEL", "");
      w.String("POINTPICKUPNAME", "");
      w.String("POINTSFXID", p.sfx);
      w.String("POINTSOUNDBANKID", "");
      w.Float("POINTSFXVOLUME", p.volume);
      w.Int("STREAMFADEINTIME", 0);
      w.Int("STREAMFADEOUTTIME", 0);
      w.Int("POINTSML", p.sml);
      // Hours 0 to 24 cover the whole day.
      w.Int("STARTHOUR", 0);
      w.Int("ENDHOUR", 24);
      w.String("WEATHERMASK", "");
      w.Bool("USEOCCLUSION", false);
      w.Bool("POINTMISSIONSPEC", false);
      w.String("MISSIONNAME", p.mission);
      w.Bool("POINTPERMANENT", false);
      w.Int("POINTTAG", 0);
      w.String("PICKUPBUTES", "");
    }
    w.EndBlock();
  }
  for (const DatPOIListSpec& l : spec.poiLists) {
    w.BeginBlock("POI");
    w.String("NAME", l.name);
    w.Int("AREACODE", l.areaCode);
    w.Int("NPOIPOINTS", static_cast<int32_t>(l.pois.size()));
    // The period keys are looped over outside the point's own list, so the caller's order does not
    // matter: TIRED, LUNCH comes out as LUNCH, TIRED. A name that is not among the keys is
    // dropped, and one listed twice is written twice.
    for (const DatPOISpec& p : l.pois) {
      w.String("GENDER", p.gender);
      w.String("NAME", p.name);
      w.String("TYPE", p.type);
      w.String("PEDTYPE", p.pedType);
      w.Int("MAX", p.max);
      w.Floats3("POIPOINT", p.position[0], p.position[1], p.position[2]);
      w.Floats3("YAWPITCHROLL", p.heading, 0, 0);
      // The reader takes the period keys in this order only.
      static const char* const kPeriods[] = {
          "MORNING", "EARLYCLASS",    "LUNCH", "LATECLASS", "AFTERNOON",
          "EVENING", "SLIGHTLYTIRED", "TIRED", "MORETIRED", "TOOTIRED"};
      for (const char* key : kPeriods)
        for (const std::string& period : p.periods)
          if (period == key) w.Bool(key, true);
      w.Bool("USERADIUS", p.useRadius);
      w.Float("RADIUS", p.radius);
      w.Bool("IGNOREPOPULATION", p.ignorePopulation);
      w.Int("OVERRIDELIMIT", p.overrideLimit);
    }
    w.EndBlock();
  }
  return w.Text();
}

bool WriteTriggerArchive(const std::string& root,
                         const std::vector<std::pair<std::string, std::string>>& files) {
  ImgArchiveWriter img;
  // A refused item ends the function before WriteFiles is called, so a partial set of items is not
  // written out.
  for (const auto& [name, text] : files)
    if (!img.AddItem(name, text.data(), text.size())) return false;
  return img.WriteFiles(root + "/Dat/Trigger.DIR", root + "/Dat/Trigger.IMG");
}
