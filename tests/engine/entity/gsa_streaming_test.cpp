/*
 * Tests NiGSAStreaming, which turns XML scene files into scenes, entities and components and back.
 * Text goes into the test's data root with Put, Load builds the objects and resolves their links
 * by id, Save writes them again, and Get fetches the result. Several tests compare whole files, so
 * attribute order, indentation, number format and the numbering of link ids all count as
 * behaviour. Paths given to the engine are relative to the data root and use backslashes, while
 * Put and Get use forward slashes. A KeptErrors object collects the reports, which the tests of
 * faulty and lenient input check by their exact text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/entity/ni_general_component.h"
#include "engine/entity/ni_general_entity.h"
#include "engine/entity/ni_gsa_streaming.h"
#include "engine/entity/ni_inherited_transformation_component.h"
#include "engine/entity/ni_light_component.h"
#include "engine/entity/ni_scene_graph_component.h"
#include "engine/entity/ni_transformation_component.h"
#include "tests/engine/entity/gsa_fixture.h"
#include "engine/entity/ni_asset_handlers.h"
#include "engine/core/ni_node.h"
#include "engine/core/ni_stream.h"
#include "engine/core/ni_tri_shape.h"
#include "tools/lib/demo_actor.h"
#include "tools/lib/demo_gsa.h"
#include "tools/lib/gsa_entity_file_writer.h"

namespace {

using GsaStreamingTest = DataRootTest;

NiFixedString N(const char* text) { return NiFixedString(text); }

// Written by hand from the file layout: every attribute in the writer's
// order, every value in its text form.
const char kGolden[] =
    R"GSA(<?xml version="1.0" ?>
<GSA Major="1" Minor="0" Patch="0">
    <OBJECTS>
        <ENTITY LinkID="0" Class="NiGeneralEntity" Name="Crate" TemplateID="1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10" Hidden="TRUE">
            <COMPONENT RefLinkID="1" />
            <COMPONENT RefLinkID="2" />
            <COMPONENT RefLinkID="3" />
        </ENTITY>
        <COMPONENT LinkID="1" Class="NiTransformationComponent" Name="Transformation">
            <PROPERTY Class="Point3" Name="Translation">1.0000000000000000, -2.5000000000000000, 0.1000000014901161</PROPERTY>
            <PROPERTY Class="Matrix3" Name="Rotation">
                <ROW>0.0000000000000000, -1.0000000000000000, 0.0000000000000000</ROW>
                <ROW>1.0000000000000000, 0.0000000000000000, 0.0000000000000000</ROW>
                <ROW>0.0000000000000000, 0.0000000000000000, 1.0000000000000000</ROW>
            </PROPERTY>
            <PROPERTY Class="Float" Name="Scale">2.0000000000000000</PROPERTY>
        </COMPONENT>
        <COMPONENT LinkID="2" Class="NiSceneGraphComponent" Name="Scene Graph">
            <PROPERTY Class="String" Name="NIF File Path" Asset="TRUE">.\..\models\crate.nif</PROPERTY>
        </COMPONENT>
        <COMPONENT LinkID="3" Class="NiGeneralComponent" Name="Extra" TemplateID="ff,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1">
            <PROPERTY Class="Boolean" Name="Open" SemanticType="Boolean" DisplayName="Open" Description="Whether it is open.">TRUE</PROPERTY>
            <PROPERTY Class="Integer" Name="Count" SemanticType="Integer" DisplayName="Count" Description="How many.">-5</PROPERTY>
            <PROPERTY Class="Unsigned Integer" Name="Big" SemanticType="Unsigned Integer" DisplayName="Big" Description="">4000000000</PROPERTY>
            <PROPERTY Class="Short" Name="Small" SemanticType="Short" DisplayName="Small" Description="">-1</PROPERTY>
            <PROPERTY Class="Unsigned Short" Name="Wide" SemanticType="Unsigned Short" DisplayName="Wide" Description="">65535</PROPERTY>
            <PROPERTY Class="String" Name="Label" SemanticType="String" DisplayName="Label" Description="">yellow crate</PROPERTY>
            <PROPERTY Class="Point2" Name="Spot" SemanticType="Point2" DisplayName="Spot" Description="">0.5000000000000000, 0.2500000000000000</PROPERTY>
            <PROPERTY Class="Quaternion" Name="Turn" SemanticType="Quaternion" DisplayName="Turn" Description="">1.0000000000000000, 0.0000000000000000, 0.0000000000000000, 0.0000000000000000</PROPERTY>
            <PROPERTY Class="Color (RGBA)" Name="Tint" SemanticType="Color (RGBA)" DisplayName="Tint" Description="">1.0000000000000000, 1.0000000000000000, 0.0000000000000000, 1.0000000000000000</PROPERTY>
            <PROPERTY Class="NiObject Pointer" Name="Thing" SemanticType="NiObject Pointer" DisplayName="Thing" Description="" />
            <PROPERTY Class="Entity Pointer" Name="Buddy" SemanticType="Entity Pointer" DisplayName="Buddy" Description="A friend." RefLinkID="4" />
            <PROPERTY Class="Blob" Name="Notes" SemanticType="Blob" DisplayName="Notes" Description="">YWJjBk</PROPERTY>
            <PROPERTY Class="Float" Name="Scores" SemanticType="Float" DisplayName="Scores" Description="">
                <ITEM>1.5000000000000000</ITEM>
                <ITEM />
                <ITEM>3.0000000000000000</ITEM>
            </PROPERTY>
            <PROPERTY Class="Float" Name="None" SemanticType="Float" DisplayName="None" Description="">
                <ITEM />
            </PROPERTY>
        </COMPONENT>
        <ENTITY LinkID="4" Class="NiGeneralEntity" Name="Lamp" TemplateID="0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0" MasterLinkID="5">
            <COMPONENT RefLinkID="6" />
        </ENTITY>
        <ENTITY LinkID="5" Class="NiGeneralEntity" Name="Lamp Master" TemplateID="0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0" />
        <COMPONENT LinkID="6" Class="NiLightComponent" Name="Light">
            <PROPERTY Class="String" Name="Light Type">Directional</PROPERTY>
            <PROPERTY Class="Float" Name="Dimmer">0.7500000000000000</PROPERTY>
            <PROPERTY Class="Color (RGB)" Name="Color (Ambient)">0.0000000000000000, 0.0000000000000000, 0.0000000000000000</PROPERTY>
            <PROPERTY Class="Color (RGB)" Name="Color (Diffuse)">1.0000000000000000, 1.0000000000000000, 1.0000000000000000</PROPERTY>
            <PROPERTY Class="Color (RGB)" Name="Color (Specular)">1.0000000000000000, 1.0000000000000000, 1.0000000000000000</PROPERTY>
            <PROPERTY Class="Float" Name="Attenuation (Constant)">1.0000000000000000</PROPERTY>
            <PROPERTY Class="Float" Name="Attenuation (Linear)">0.0000000000000000</PROPERTY>
            <PROPERTY Class="Float" Name="Attenuation (Quadratic)">0.0000000000000000</PROPERTY>
            <PROPERTY Class="Float" Name="Spot Angle (Outer)">22.5000000000000000</PROPERTY>
            <PROPERTY Class="Float" Name="Spot Angle (Inner)">21.5000000000000000</PROPERTY>
            <PROPERTY Class="Float" Name="Spot Exponent">1.0000000000000000</PROPERTY>
            <PROPERTY Class="Entity Pointer" Name="Affected Entities">
                <ITEM RefLinkID="0" />
            </PROPERTY>
        </COMPONENT>
    </OBJECTS>
    <SCENES>
        <SCENE Class="NiScene" Name="Main">
            <SELECTIONS>
                <SET Name="Crates">
                    <ENTITY RefLinkID="0" />
                </SET>
            </SELECTIONS>
            <ENTITY RefLinkID="0" />
            <ENTITY RefLinkID="4" />
            <ENTITY RefLinkID="NULL" />
        </SCENE>
    </SCENES>
</GSA>
)GSA";

TEST_F(GsaStreamingTest, AHandWrittenFileReadsAndWritesBackByteForByte) {
  Put("scenes/golden.gsa", kGolden);
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  KeptErrors errors;
  gsa->SetErrorReporter(&errors);
  // The folder in this name matters: asset paths inside the file are relative to "scenes", not to
  // the data root.
  ASSERT_TRUE(gsa->Load("scenes\\golden.gsa"));
  EXPECT_TRUE(errors.reports.empty());
  ASSERT_EQ(gsa->GetSceneCount(), 1u);
  NiScene* scene = gsa->GetSceneAt(0);
  // The third entry is the reference "NULL". It keeps its place in the list as a null entity, so
  // code that walks a scene must expect null.
  ASSERT_EQ(scene->GetEntityCount(), 3u);
  NiEntityInterface* crate = scene->GetEntityAt(0);
  EXPECT_TRUE(crate->GetHidden());
  // Template ids are sixteen bytes in hex without a prefix, so the final "10" is 16, not ten.
  EXPECT_EQ(crate->GetTemplateID().m_aucValue[15], 0x10);
  NiFixedString path;
  ASSERT_TRUE(crate->GetValue(N("NIF File Path"), path));
  // The file says ".\..\models\crate.nif". Seen from "scenes", the ".." cancels that folder and
  // leaves "models\crate.nif" below the data root.
  EXPECT_TRUE(path.Equals("models\\crate.nif"));
  NiEntityInterface* buddy = nullptr;
  ASSERT_TRUE(crate->GetValue(N("Buddy"), buddy));
  // Link 4 gives the very object that the scene lists, not a copy. The lamp's element comes after
  // the crate's component in the file, so such a pointer can't be resolved while the elements are
  // read for the first time.
  EXPECT_EQ(buddy, scene->GetEntityAt(1));
  float score = 0.0f;
  ASSERT_TRUE(crate->GetValue(N("Scores"), score, 2));
  EXPECT_EQ(score, 3.0f);
  // The empty ITEM between 1.5 and 3 is a gap: it takes up index 1 but holds no value, and the 3
  // stays at index 2.
  EXPECT_FALSE(crate->GetValue(N("Scores"), score, 1));
  uint32_t count = 9;
  ASSERT_TRUE(crate->GetElementCount(N("None"), count));
  // A list whose only ITEM is empty stands for a list without elements, unlike the empty ITEM
  // between two values above.
  EXPECT_EQ(count, 0u);
  const void* blob = nullptr;
  uint32_t size = 0;
  ASSERT_TRUE(crate->GetBinaryValue(N("Notes"), blob, size));
  // The data has a size but no closing zero that could be relied on, so the string is built from
  // both pointer and size.
  EXPECT_EQ(std::string(static_cast<const char*>(blob), size), "abcd");
  // The master belongs to no scene and is reached only through the lamp's MasterLinkID.
  EXPECT_EQ(scene->GetEntityAt(1)->GetMasterEntity()->GetName(), N("Lamp Master"));
  EXPECT_EQ(scene->GetEntityAt(2), nullptr);
  ASSERT_EQ(scene->GetSelectionSetCount(), 1u);
  EXPECT_EQ(scene->GetSelectionSetAt(0)->GetEntityAt(0), crate);

  ASSERT_TRUE(gsa->Save("scenes\\again.gsa"));
  // Saving numbers the objects in the order in which they are reached: the crate 0, its components
  // 1 to 3, the lamp 4 through the "Buddy" pointer, the lamp's master 5 and its light 6. The
  // hand-written ids follow the same order; with others the file would load just as well but not
  // come back with the same bytes.
  EXPECT_EQ(Get("scenes/again.gsa"), kGolden);
}

// Two separate writers produce this format, the tool's and the engine's. Loading the output of one
// and saving it with the other makes a difference in order, escaping or number format show up as
// differing bytes.
TEST_F(GsaStreamingTest, TheToolWriterAndTheEngineWriteTheSameBytes) {
  GsaFileBuilder b;
  const uint32_t t = b.Component(
      "NiTransformationComponent", "Transformation",
      {GsaFileBuilder::Value("Point3", "Translation", GsaFloats({0, 0, 0})),
       GsaFileBuilder::Rows("Rotation",
                            {GsaFloats({1, 0, 0}), GsaFloats({0, 1, 0}), GsaFloats({0, 0, 1})}),
       GsaFileBuilder::Value("Float", "Scale", GsaFloats({1}))});
  // The engine gives the entity link 0 and its component link 1, so the ids are set by hand to
  // match what a save will produce.
  b.file.objects.back().linkId = "1";
  GsaFileObject entity;
  entity.linkId = "0";
  entity.className = "NiGeneralEntity";
  // Quotes, the ampersand and angle brackets have to be escaped in an XML attribute, and both
  // writers must choose the same escapes.
  entity.name = "Thing \"quoted\" & <odd>";
  entity.templateId = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
  // This has to come out as "1", the link id given to the component above, or the reference would
  // not resolve.
  entity.componentRefs = {std::to_string(t - 0 + 1)};
  // The component was built first, but the engine writes an entity ahead of its components, so the
  // entity is put at the front.
  b.file.objects.insert(b.file.objects.begin(), entity);
  b.file.scenes.push_back({"NiScene", "Only", {}, {"0"}});
  const std::string text = WriteGsaFile(b.file);
  Put("tool.gsa", text);
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  ASSERT_TRUE(gsa->Load("tool.gsa"));
  ASSERT_TRUE(gsa->Save("engine.gsa"));
  EXPECT_EQ(Get("engine.gsa"), text);
}

// Scenes built in memory survive a save and a load with their structure.
TEST_F(GsaStreamingTest, SavedScenesLoadWithTheirStructureSharedEntitiesAndDenseIDs) {
  Held<NiGeneralEntity> first = new NiGeneralEntity(N("First"), NiUniqueID{}, 2);
  Held<NiGeneralEntity> inSet = new NiGeneralEntity(N("InSet"), NiUniqueID{}, 2);
  Held<NiGeneralEntity> outside = new NiGeneralEntity(N("Outside"), NiUniqueID{}, 2);
  Held<NiTransformationComponent> place = new NiTransformationComponent;
  Held<NiInheritedTransformationComponent> follow = new NiInheritedTransformationComponent;
  ASSERT_TRUE(place->SetValue(N("Translation"), NiPoint3(1, 2, 3)));
  first->AddComponent(place, false);
  inSet->AddComponent(follow, false);
  // Only an entity pointer reaches "Outside".
  ASSERT_TRUE(follow->SetValue(N("Source Entity"), static_cast<NiEntityInterface*>(outside)));
  NiPointer<NiScene> a = new NiScene(N("A"), 0, 0);
  NiPointer<NiScene> bScene = new NiScene(N("B"), 0, 0);
  a->AddEntity(first);
  a->AddEntity(inSet);
  // The entity must be written once and referred to twice; writing it for each scene would load as
  // two separate objects.
  bScene->AddEntity(first);  // in two scenes
  NiPointer<NiSceneSelectionSet> set = new NiSceneSelectionSet(N("Picked"));
  // An entity that is in the set as well as in the scene, so it too is reached along two paths.
  set->AddEntity(inSet);
  a->AddSelectionSet(set);
  {
    // This streaming object is gone before the file is loaded, so the second one can only get its
    // scenes from the file.
    NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
    gsa->InsertScene(a);
    gsa->InsertScene(bScene);
    ASSERT_TRUE(gsa->Save("pair.gsa"));
    // Saving leaves the list of scenes as it was.
    EXPECT_EQ(gsa->GetSceneCount(), 2u);
  }
  const std::string text = Get("pair.gsa");
  // Reached through the set first: the set's entity gets link 0.
  EXPECT_NE(text.find("<ENTITY LinkID=\"0\" Class=\"NiGeneralEntity\" Name=\"InSet\""),
            std::string::npos);
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  ASSERT_TRUE(gsa->Load("pair.gsa"));
  ASSERT_EQ(gsa->GetSceneCount(), 2u);
  NiScene* la = gsa->GetSceneAt(0);
  NiScene* lb = gsa->GetSceneAt(1);
  // Compares the pointers: both scenes must hold the same object for "First", not two equal ones.
  EXPECT_EQ(la->GetEntityAt(0), lb->GetEntityAt(0));
  NiPoint3 p;
  ASSERT_TRUE(la->GetEntityAt(0)->GetValue(N("Translation"), p));
  EXPECT_EQ(p, NiPoint3(1, 2, 3));
  NiEntityInterface* source = nullptr;
  // Entity 1 of scene A is "InSet", whose component points to an entity that neither scene lists.
  ASSERT_TRUE(la->GetEntityAt(1)->GetValue(N("Source Entity"), source));
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetName(), N("Outside"));
  // The scene keeps it, so the pointer stays good after the reader goes.
  EXPECT_EQ(la->GetKeptEntityCount(), 1u);
  // The scene needs a reference of its own before the reader is released, because "la" is a plain
  // pointer. From then on the scene alone keeps "source" alive for the last check.
  NiPointer<NiScene> keep = la;
  gsa = nullptr;
  EXPECT_EQ(source->GetName(), N("Outside"));
}

TEST_F(GsaStreamingTest, AssetPathsAreWrittenRelativeToTheFilesFolder) {
  struct Case {
    const char* path;
    const char* folder;
    const char* relative;
  };
  // From "scenes" to "models\a.nif" no folder is shared, so one ".." leaves "scenes" and the whole
  // path follows. For "MODELS\a.nif" seen from "models\deep" the first folder matches whatever its
  // case, so only "deep" has to be left, which gives ".\..\a.nif". Each result starts with ".\",
  // even when the folder is empty.
  for (const Case& c :
       {Case{"scenes\\sub\\a.nif", "scenes", ".\\sub\\a.nif"},
        Case{"models\\a.nif", "scenes", ".\\..\\models\\a.nif"},
        Case{"MODELS\\a.nif", "models\\deep", ".\\..\\a.nif"}, Case{"a.nif", "", ".\\a.nif"}}) {
    const std::string rel = NiGSAStreaming::MakeRelative(c.path, c.folder);
    EXPECT_EQ(rel, c.relative) << c.path;
    const std::string back = NiGSAStreaming::MakeAbsolute(rel, c.folder);
    // Case is ignored because the way back takes the shared part from the folder: "MODELS\a.nif"
    // returns as "models\a.nif".
    EXPECT_EQ(strcasecmp(back.c_str(), c.path), 0) << c.path;
  }
  // "scenes" is one level deep, so the second ".." would climb above the data root. The empty
  // result means that there is no such path.
  EXPECT_EQ(NiGSAStreaming::MakeAbsolute("..\\..\\x.nif", "scenes"), "");
  // Forward and doubled slashes become single backslashes, and a path without the leading ".\" is
  // accepted.
  EXPECT_EQ(NiGSAStreaming::MakeAbsolute("a//b/c.nif", "d"), "d\\a\\b\\c.nif");
}

// One row of the table below: the name becomes part of the test's name, so it may hold only
// letters, digits and underscores and must be unique. The message is the text of the last report
// expected.
struct BadFile {
  const char* name;
  std::string text;
  const char* message;
};

// Wraps the objects in a file of version 1.0.0. The default scene refers to link 0, so a body
// without an entity of that id would fail on the scene as well; rows that test a component alone
// add kEntity for this reason.
std::string Objects(const std::string& body, const std::string& scenes = R"(<SCENES>
<SCENE Class="NiScene" Name="S"><ENTITY RefLinkID="0"/></SCENE></SCENES>)") {
  return R"(<?xml version="1.0" ?><GSA Major="1" Minor="0" Patch="0"><OBJECTS>)" + body +
         "</OBJECTS>" + scenes + "</GSA>";
}
const std::string kEntity = R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E"/>)";

// GoogleTest finds this by the type of its argument and prints the row's name instead of the bytes
// of the struct. It has to stay in the same namespace as BadFile.
void PrintTo(const BadFile& f, std::ostream* os) { *os << f.name; }

// DataRootTest is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class GsaBadFileTest : public DataRootTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(GsaBadFileTest, IsRefusedWithItsReportAndLeavesNoScene) {
  const BadFile& f = GetParam();
  Put("scenes/bad.gsa", f.text);
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  // A scene from before the load. The count of 0 afterwards shows that a failed load discards
  // earlier scenes too and doesn't just add none.
  gsa->InsertScene(new NiScene(N("Old"), 0, 0));
  KeptErrors errors;
  gsa->SetErrorReporter(&errors);
  EXPECT_FALSE(gsa->Load("scenes\\bad.gsa"));
  EXPECT_EQ(gsa->GetSceneCount(), 0u);
  // Must stop the test here, since back() may not be called on an empty list.
  ASSERT_FALSE(errors.reports.empty());
  // Only the last report is compared, so a row may cause other reports before the one that ends
  // the load.
  EXPECT_EQ(errors.reports.back().message, f.message);
  EXPECT_EQ(errors.reports.back().description, "GSA File Error: scenes\\bad.gsa");
}

// The rows go from the file as a whole to objects, references, properties and scenes. Versions
// above 1.0.0 are refused, as is a missing part, while 0.9.9 gets past that check and fails only
// for being empty. Objects are created whatever their tag is, so THING is reported for its class.
// An entity that is its own master, a ring of two and an unknown master share one message with a
// component class used as an entity. A general component takes its property definitions from the
// file and therefore needs the descriptive attributes.
INSTANTIATE_TEST_SUITE_P(
    Table, GsaBadFileTest,
    ::testing::Values(
        BadFile{"NotXml", "<GSA><OBJECTS></GSA>", "The GSA file could not be parsed as valid XML."},
        BadFile{"NoRoot", "<gsa Major=\"1\" Minor=\"0\" Patch=\"0\"/>",
                "No GSA section found in file."},
        BadFile{"Version101", "<GSA Major=\"1\" Minor=\"0\" Patch=\"1\"><OBJECTS/></GSA>",
                "GSA file has incompatible version number."},
        BadFile{"Version2", "<GSA Major=\"2\" Minor=\"0\" Patch=\"0\"><OBJECTS/></GSA>",
                "GSA file has incompatible version number."},
        BadFile{"NoPatch", "<GSA Major=\"1\" Minor=\"0\"><OBJECTS/></GSA>",
                "GSA file has incompatible version number."},
        BadFile{"Empty", "<GSA Major=\"0\" Minor=\"9\" Patch=\"9\"></GSA>", "Empty GSA file."},
        BadFile{"NoScenes", Objects(kEntity, "<SCENES/>"),
                "No SCENE sections defined in GSA file."},
        BadFile{"NoLinkID", Objects(R"(<ENTITY Class="NiGeneralEntity" Name="E"/>)"),
                "Could not parse ENTITY/COMPONENT section."},
        BadFile{"RepeatedLinkID", Objects(kEntity + kEntity),
                "Could not parse ENTITY/COMPONENT section."},
        BadFile{"ClassCase", Objects(R"(<ENTITY LinkID="0" Class="nigeneralentity" Name="E"/>)"),
                "Could not create object of type \"nigeneralentity\".\nNo creation function has "
                "been registered for this type."},
        BadFile{"OtherElementUnregistered",
                Objects(kEntity + R"(<THING LinkID="1" Class="Nope" Name="T"/>)"),
                "Could not create object of type \"Nope\".\nNo creation function has been "
                "registered for this type."},
        BadFile{"ComponentAsEntity",
                Objects(R"(<ENTITY LinkID="0" Class="NiTransformationComponent" Name="E"/>)"),
                "Unknown object interface type."},
        BadFile{
            "OwnMaster",
            Objects(R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E" MasterLinkID="0"/>)"),
            "Unknown object interface type."},
        BadFile{"MasterRing",
                Objects(R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E" MasterLinkID="1"/>
                           <ENTITY LinkID="1" Class="NiGeneralEntity" Name="F" MasterLinkID="0"/>)"),
                "Unknown object interface type."},
        BadFile{
            "UnknownMaster",
            Objects(R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E" MasterLinkID="7"/>)"),
            "Unknown object interface type."},
        BadFile{
            "BadTemplate",
            Objects(R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E" TemplateID="1,2"/>)"),
            "Unable to parse TemplateID: \"1,2\"."},
        BadFile{
            "ComponentRefUnreadable",
            Objects(R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E"><COMPONENT/></ENTITY>)"),
            "Error parsing component RefLinkID."},
        BadFile{
            "ComponentRefUnknown",
            Objects(
                R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E"><COMPONENT RefLinkID="3"/></ENTITY>)"),
            "Invalid component RefLinkID."},
        BadFile{
            "EntityAsComponent",
            Objects(
                R"(<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E"><COMPONENT RefLinkID="0"/></ENTITY>)"),
            "Invalid component RefLinkID."},
        BadFile{"PropertyWithoutName",
                Objects(R"(<COMPONENT LinkID="1" Class="NiTransformationComponent" Name="T">
                           <PROPERTY Class="Float"/></COMPONENT>)" +
                        kEntity),
                "Error parsing PROPERTY tag."},
        BadFile{"GeneralWithoutDescription",
                Objects(R"(<COMPONENT LinkID="1" Class="NiGeneralComponent" Name="G">
                           <PROPERTY Class="Float" Name="X">1</PROPERTY></COMPONENT>)" +
                        kEntity),
                "Error parsing PROPERTY tag."},
        BadFile{"BadFloat",
                Objects(R"(<COMPONENT LinkID="1" Class="NiTransformationComponent" Name="T">
                           <PROPERTY Class="Float" Name="Scale">big</PROPERTY></COMPONENT>)" +
                        kEntity),
                "Error reading property value."},
        BadFile{
            "PointerToNothing",
            Objects(R"(<COMPONENT LinkID="1" Class="NiInheritedTransformationComponent" Name="T">
                           <PROPERTY Class="Entity Pointer" Name="Source Entity" RefLinkID="9"/>
                           </COMPONENT>)" +
                    kEntity),
            "Error reading property value."},
        BadFile{
            "PointerToComponent",
            Objects(R"(<COMPONENT LinkID="1" Class="NiInheritedTransformationComponent" Name="T">
                           <PROPERTY Class="Entity Pointer" Name="Source Entity" RefLinkID="1"/>
                           </COMPONENT>)" +
                    kEntity),
            "Error reading property value."},
        BadFile{"SceneTag", Objects(kEntity, "<SCENES><SCENE Name=\"S\"/></SCENES>"),
                "Error parsing SCENE tag."},
        BadFile{"NotNiScene",
                Objects(kEntity, "<SCENES><SCENE Class=\"Other\" Name=\"S\"/></SCENES>"),
                "Non NiScene specified in SCENE tag. Only NiScene is supported by GSA files."},
        BadFile{"SceneRefUnknown",
                Objects(kEntity, R"(<SCENES><SCENE Class="NiScene" Name="S"><ENTITY RefLinkID="4"/>
                                   </SCENE></SCENES>)"),
                "Cannot resolve entity RefLinkID."}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// The version is 0.9.9, and the EXTRA element has a registered class, so it is created and then
// dropped without a report. The same element with an unknown class would make the load fail.
TEST_F(GsaStreamingTest, LenientPartsOfTheFormatLoad) {
  // Old versions, a dropped element of another name, type names in any
  // case, and selection-set problems that are only reported.
  Put("ok.gsa", R"(<?xml version="1.0" ?>
<GSA Major="0" Minor="9" Patch="9"><OBJECTS>
<ENTITY LinkID="0" Class="NiGeneralEntity" Name="E" Hidden="true"><COMPONENT RefLinkID="1"/><COMPONENT RefLinkID="NULL"/></ENTITY>
<COMPONENT LinkID="1" Class="NiGeneralComponent" Name="G" Hidden="TRUE">
<PROPERTY Class="float" Name="X" SemanticType="Float" DisplayName="X" Description="">2.5</PROPERTY></COMPONENT>
<EXTRA LinkID="2" Class="NiGeneralEntity" Name="Dropped"/>
</OBJECTS><SCENES><SCENE Class="niscene" Name="S">
<SELECTIONS><SET><ENTITY RefLinkID="0"/></SET><SET Name="Some"><ENTITY RefLinkID="5"/><ENTITY RefLinkID="0"/></SET>
<SET Name="Some"/></SELECTIONS>
<ENTITY RefLinkID="0"/></SCENE></SCENES></GSA>)");
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  KeptErrors errors;
  gsa->SetErrorReporter(&errors);
  ASSERT_TRUE(gsa->Load("ok.gsa"));
  // Exactly three things are reported, in file order. The dropped element, the "NULL" component
  // reference and the second set named "Some" pass in silence. Stopping here on a wrong count
  // protects the indexing below.
  ASSERT_EQ(errors.reports.size(), 3u);
  EXPECT_EQ(errors.reports[0].message, "Hidden tag found on non-entity object.");
  EXPECT_EQ(errors.reports[0].entity, "G");
  EXPECT_EQ(errors.reports[1].message,
            "Unnamed selection set found in scene. Selection set will not be created.");
  EXPECT_EQ(errors.reports[2].message,
            "Unable to resolve an entity RefLinkID in the \"Some\" selection set. Entity will "
            "not be added to the selection set.");
  NiScene* scene = gsa->GetSceneAt(0);
  // The unnamed set is not created, and the repeated name "Some" adds no second set.
  ASSERT_EQ(scene->GetSelectionSetCount(), 1u);
  // Link 5 is unknown and is left out, while link 0 after it is still added: one bad reference
  // does not end the set.
  EXPECT_EQ(scene->GetSelectionSetAt(0)->GetEntityCount(), 1u);
  NiEntityInterface* e = scene->GetEntityAt(0);
  // The file says "true" in small letters, while the writer uses "TRUE"; both are read.
  EXPECT_TRUE(e->GetHidden());
  // A "NULL" component reference is skipped and leaves no empty slot, unlike a "NULL" entity in a
  // scene, which keeps its place.
  EXPECT_EQ(e->GetComponentCount(), 1u);
  float x = 0;
  ASSERT_TRUE(e->GetValue(N("X"), x));
  EXPECT_EQ(x, 2.5f);
  NiFixedString type;
  ASSERT_TRUE(e->GetPrimitiveType(N("X"), type));
  // The type was written as "float" but is held under the table's own spelling, so later
  // comparisons with the type name work.
  EXPECT_TRUE(type.Equals("Float"));
}

TEST_F(GsaStreamingTest, AnEmptyListSavesButDoesNotLoadAndAMissingFileIsReported) {
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  KeptErrors errors;
  gsa->SetErrorReporter(&errors);
  ASSERT_TRUE(gsa->Save("empty.gsa"));
  // Empty sections are still written, as closed tags, so the file has its full frame even without
  // scenes.
  EXPECT_EQ(Get("empty.gsa"),
            "<?xml version=\"1.0\" ?>\n<GSA Major=\"1\" Minor=\"0\" Patch=\"0\">\n"
            "    <OBJECTS />\n    <SCENES />\n</GSA>\n");
  EXPECT_FALSE(gsa->Load("empty.gsa"));
  // A count of one also shows that the save before it reported nothing.
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].message, "No SCENE sections defined in GSA file.");
  EXPECT_FALSE(gsa->Load("missing.gsa"));
  // A file that can't be opened is reported with the same text as broken XML, so the message alone
  // doesn't tell the two apart.
  EXPECT_EQ(errors.reports.back().message, "The GSA file could not be parsed as valid XML.");
  // A name outside the data tree is neither read nor written.
  EXPECT_FALSE(gsa->Save("..\\outside.gsa"));
  EXPECT_EQ(errors.reports.back().message, "An error occurred when saving the GSA file.");
  EXPECT_EQ(gsa->GetFormat(), N("GSA"));
  EXPECT_EQ(gsa->GetFileDescription(), N("Zuridoze ASCII Scene files (*.gsa)|*.gsa"));
}

}  // namespace

namespace {

TEST_F(GsaStreamingTest, TheDemoFileLoadsUpdatesAndSurvivesALoadSaveLoad) {
  // Both builders write into the temporary root. They have to run before the load, and the model
  // files must be there by the time the entities are updated.
  ASSERT_TRUE(BuildDemoActor(root_));
  ASSERT_TRUE(BuildDemoGsa(root_));
  // The real asset manager and not a fake, so the updates below read the model files from the data
  // root.
  NiDefaultAssetManager assets;
  KeptErrors errors;
  NiPointer<NiGSAStreaming> gsa = new NiGSAStreaming;
  gsa->SetErrorReporter(&errors);
  ASSERT_TRUE(gsa->Load("scenes\\demo.gsa"));
  ASSERT_EQ(gsa->GetSceneCount(), 1u);
  NiScene* scene = gsa->GetSceneAt(0);
  ASSERT_EQ(scene->GetEntityCount(), kDemoGsaEntities);
  // Summed over the entities, because the scene itself only knows how many entities it has.
  uint32_t components = 0;
  for (uint32_t i = 0; i < scene->GetEntityCount(); ++i)
    components += scene->GetEntityAt(i)->GetComponentCount();
  EXPECT_EQ(components, kDemoGsaComponents);
  EXPECT_EQ(scene->GetSelectionSetCount(), kDemoGsaSelectionSets);
  // Loading alone only builds the objects. The positions and scene roots checked below are read
  // after every entity has been updated, at time 0 and again at 0.5.
  for (float t : {0.0f, 0.5f})
    for (uint32_t i = 0; i < scene->GetEntityCount(); ++i)
      scene->GetEntityAt(i)->Update(nullptr, t, &errors, &assets);
  // The message is evaluated only when the check fails, so reading the first report can't touch an
  // empty list.
  EXPECT_TRUE(errors.reports.empty()) << errors.reports[0].message;
  // The second crate stands on the first one's top node.
  NiPoint3 stacked;
  ASSERT_TRUE(scene->GetEntityAt(3)->GetValue(N("Translation"), stacked));
  EXPECT_EQ(stacked, NiPoint3(0, 2, 0));
  // A root that is not null means that the entity's model file was found and read during the
  // updates.
  NiObject* root = nullptr;
  ASSERT_TRUE(scene->GetEntityAt(2)->GetValue(N("Scene Root Pointer"), root));
  EXPECT_NE(root, nullptr);
  ASSERT_TRUE(scene->GetEntityAt(5)->GetValue(N("Scene Root Pointer"), root));
  EXPECT_NE(root, nullptr);  // the actor's model

  ASSERT_TRUE(gsa->Save("scenes\\first.gsa"));
  NiPointer<NiGSAStreaming> again = new NiGSAStreaming;
  ASSERT_TRUE(again->Load("scenes\\first.gsa"));
  ASSERT_TRUE(again->Save("scenes\\second.gsa"));
  // Compares the two saved files with each other and not with demo.gsa: what has to hold is that a
  // load followed by a save changes nothing in a file the engine wrote.
  EXPECT_EQ(Get("scenes/first.gsa"), Get("scenes/second.gsa"));
  EXPECT_EQ(again->GetSceneAt(0)->GetEntityCount(), kDemoGsaEntities);
}

// The demo crate is wound counter-clockwise seen from outside, as the
// renderers cull: drawn inside out it shows its far faces, and a shadow map
// of the faces turned from the light holds its near ones.
TEST_F(GsaStreamingTest, TheDemoCrateIsWoundOutward) {
  // The crate is taken from memory, so this test depends on neither a data file nor the scene
  // loader.
  const std::vector<uint8_t> bytes = BuildDemoGsaCrateBytes();
  NiStream in;
  ASSERT_TRUE(in.LoadFromBuffer(bytes.data(), uint32_t(bytes.size())));
  auto* root = NiDynamicCast<NiNode>(in.GetObjectAt(0));
  ASSERT_NE(root, nullptr);
  auto* box = NiDynamicCast<NiTriShape>(root->GetAt(0));
  ASSERT_NE(box, nullptr);
  auto* data = static_cast<NiTriShapeData*>(box->GetModelData());
  // Six sides of two triangles with three indices each make 36; the loop over twelve triangles
  // relies on it.
  ASSERT_EQ(data->GetTriListLength(), 36u);
  const NiPoint3* v = data->GetVertices();
  const uint16_t* list = data->GetTriList();
  for (uint32_t t = 0; t < 12; ++t) {
    const NiPoint3 &a = v[list[3 * t]], &b = v[list[3 * t + 1]], &c = v[list[3 * t + 2]];
    // For a counter-clockwise triangle the cross product of its edges points towards the viewer,
    // so it shows which side is the front.
    const NiPoint3 facing = (b - a).Cross(c - a);
    // The sum of the corners is three times their centre, which points outwards for a box around
    // the origin. For the corners (1,-1,-1), (1,1,-1), (1,1,1) the edges give the normal (4,0,0),
    // the sum is (3,1,-1) and the product is 12. Swapping two corners would turn it into -12.
    EXPECT_GT(facing.Dot(a + b + c), 0.0f) << "triangle " << t << " faces inward";
  }
}

}  // namespace
