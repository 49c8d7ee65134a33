/*
 * Builds a complete demo level in code: a road with doors, hazards, enemies and a fortress, a
 * crowd of runners, a HUD and a start menu. LoadDemoScene registers BuildScene as scene 0 and
 * loads it, and small behaviours then animate the objects frame by frame. One file-level flag,
 * gRunning, links the parts: the options or the start button set it, and the crowd reads it to
 * choose between standing and running. The crowd also moves the camera, so the view follows it
 * without a camera script.
 */
#include "platform/desktop/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/time.h"
#include "platform/media/media.h"
#include "platform/ui/ui.h"

namespace desktop {
namespace {

using tv::Color;
using tv::Vec2;
using tv::Vec3;

// Shared by the start button, DemoCrowd and demo::Running(). It outlives the scene, so BuildScene
// sets it again on each build.
bool gRunning = false;
// Matches the 13 road chunks of 20 units that BuildScene lays, 13 * 20 = 260. Changing it alone
// moves the crowd's loop point and the grass but not the road.
constexpr float kRoadLength = 260;
constexpr float kRoadWidth = 10;

// Each call creates a new material. BuildScene keeps the result and passes it to many meshes, so a
// later change to one material shows on all of its users.
std::shared_ptr<tv::Material> Mat(const char* name, Color c, const char* texture = "") {
  auto m = tv::Material::Create(name, c);
  m->mainTexture = texture;
  return m;
}

// Position and scale are local to the parent; without a parent they are world values. The material
// pointer is taken by value and moved into the renderer, so callers can go on sharing their own
// copy.
tv::GameObject* Mesh(const char* name, const char* mesh, std::shared_ptr<tv::Material> mat, Vec3 pos,
                     Vec3 scale = Vec3(1), tv::Transform* parent = nullptr) {
  tv::GameObject* go = tv::GameObject::Create(name, parent);
  go->transform()->SetLocalPosition(pos);
  go->transform()->SetLocalScale(scale);
  auto* r = go->AddComponent<tv::Renderer>();
  r->mesh = mesh;
  r->sharedMaterial = std::move(mat);
  return go;
}

tv::TextLabel3D* Label(const char* text, Vec3 pos, float size, Color c, tv::Transform* parent = nullptr) {
  tv::GameObject* go = tv::GameObject::Create(std::string("Label ") + text, parent);
  go->transform()->SetLocalPosition(pos);
  auto* l = go->AddComponent<tv::TextLabel3D>();
  l->text = text;
  l->characterSize = size;
  l->color = c;
  l->outline = true;
  l->outlineColor = Color(0.1f, 0.1f, 0.2f, 1);
  return l;
}

// Spins its object about a local axis.
class DemoSpin final : public tv::Behaviour<DemoSpin> {
 public:
  Vec3 axis{0, 0, 1};
  float degreesPerSecond = 360;
  // Scaling by the frame time keeps the speed independent of the frame rate: 360 degrees per
  // second is 6 degrees per frame at 60 frames per second.
  void Update() override { transform()->Rotate(axis * degreesPerSecond * tv::Time::deltaTime()); }
};

// Swings back and forth about local z (the hammer).
class DemoSwing final : public tv::Behaviour<DemoSwing> {
 public:
  float amplitude = 70, speed = 2.5f;
  void Update() override {
    // The angle is computed from the clock rather than added up, so it cannot drift. It stays
    // within 70 degrees either way, and a full swing takes 2 * pi / 2.5, about 2.5 seconds. All
    // three angles are overwritten, so any other rotation has to sit on a parent or child.
    transform()->SetLocalEulerAngles(Vec3(0, 0, amplitude * std::sin(float(tv::Time::time()) * speed)));
  }
};

// The crowd: runners on a golden-angle spiral, moving forward and swaying while running.
class DemoCrowd final : public tv::Behaviour<DemoCrowd> {
 public:
  float speed = 9;
  tv::Ref<tv::Transform> cameraRig;
  // Starts false to match the controller's default Idle state. A scene that opens with gRunning
  // already true therefore sees a change on the first Update and starts the Run animation.
  bool wasRunning = false;

  void Update() override {
    // Play is called only when the flag changes; calling it every frame could keep restarting the
    // animation.
    if (gRunning != wasRunning) {
      wasRunning = gRunning;
      // The squad's count label is a child too and has no Animator, hence the null check.
      for (tv::Transform* child : transform()->children())
        if (auto* an = child->gameObject()->GetComponent<tv::Animator>()) an->Play(gRunning ? "Run" : "Idle");
    }
    Vec3 p = transform()->localPosition();
    // While the flag is off the position stays put, but the camera below is still placed. The wrap
    // point is 260 - 40 = 220, and 8 is the z where BuildScene first puts the squad. The sway is
    // set from the clock and stays within 1.2 units of the centre line.
    if (gRunning) {
      p.z += speed * tv::Time::deltaTime();
      if (p.z > kRoadLength - 40) p.z = 8;  // loop back to the start so the demo runs forever
      p.x = 1.2f * std::sin(float(tv::Time::time()) * 0.7f);
    }
    transform()->SetLocalPosition(p);
    // The camera takes half of the sideways sway, so the crowd visibly moves across the view. With
    // the squad at z = 8 it sits at z = -5.5. Only the position is set, so the tilt from
    // BuildScene remains.
    if (tv::Transform* cam = cameraRig.get()) cam->SetPosition(Vec3(p.x * 0.5f, 11.5f, p.z - 13.5f));
  }
};

// Places the runners as children of root, so moving root moves the whole crowd. The material and
// the controller are shared by all of them, while each runner gets its own Animator.
void BuildCrowd(tv::Transform* root, int count, std::shared_ptr<tv::Material> mat,
                std::shared_ptr<const tv::AnimatorController> controller) {
  const float golden = 137.50776f * tv::kDeg2Rad;
  // Tighter packing for big crowds, so they stay on the road.
  const float spacing = std::min(0.42f, 4.4f / std::sqrt(float(std::max(1, count))));
  // Up to 109 runners use the full 0.42 spacing; from 110 on, 4.4 / sqrt(count) is smaller. For
  // 120 it is about 0.40, which puts the last runner about 4.39 from the centre, inside the road's
  // half width of 5. The max(1, count) avoids a division by zero for an empty crowd.
  for (int i = 0; i < count; ++i) {
    // A radius that grows with the square root gives each runner about the same area, so the disc
    // is evenly filled. The added half keeps the first runner off the exact centre.
    float r = spacing * std::sqrt(float(i) + 0.5f);
    // Turning by the golden angle each time keeps runners from lining up in spokes.
    float a = float(i) * golden;
    tv::GameObject* runner = Mesh("Runner", "runner", mat, Vec3(r * std::cos(a), 0.5f, r * std::sin(a)),
                                  Vec3(0.55f, 0.8f, 0.55f), root);
    runner->tag = "Runner";
    auto* an = runner->AddComponent<tv::Animator>();
    an->SetController(controller);
  }
}

void BuildScene(const DemoOptions& o) {
  // Set before anything is built, so a reload drops whatever the start button left behind.
  gRunning = o.running;
  auto road = Mat("Road", Color(0.56f, 0.62f, 0.78f, 1), "road");
  auto grass = Mat("Grass", Color(0.45f, 0.82f, 0.42f, 1), "grass");
  auto runnerMat = Mat("Runner", Color(0.2f, 0.55f, 1.0f, 1));
  auto enemyMat = Mat("Enemy", Color(0.95f, 0.28f, 0.3f, 1));
  auto doorAdd = Mat("DoorAdd", Color(0.25f, 0.75f, 1.0f, 1));
  auto doorMinus = Mat("DoorMinus", Color(1.0f, 0.3f, 0.35f, 1));
  auto doorMul = Mat("DoorMultiply", Color(0.35f, 0.9f, 0.45f, 1));
  auto hazard = Mat("Hazard", Color(1.0f, 0.78f, 0.1f, 1));
  auto stone = Mat("Stone", Color(0.86f, 0.8f, 0.7f, 1), "fort");
  auto wood = Mat("Wood", Color(0.6f, 0.38f, 0.2f, 1));
  auto flagMat = Mat("Flag", Color(1.0f, 0.3f, 0.3f, 1));
  auto finish = Mat("Finish", Color(1, 1, 1, 1), "finish");
  auto side = Mat("Kerb", Color(1.0f, 1.0f, 1.0f, 1), "stripes");
  side->color = Color(0.95f, 0.35f, 0.35f, 1);

  tv::GameObject* sun = tv::GameObject::Create("Sun");
  sun->transform()->SetEulerAngles(Vec3(50, -30, 0));
  sun->AddComponent<tv::Light>();

  tv::GameObject* cam = tv::GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<tv::Camera>();
  camera->fieldOfView = 60;
  camera->farClip = 220;
  // This position holds only until DemoCrowd's first Update replaces it; the angle set next is
  // kept for the whole run.
  cam->transform()->SetPosition(Vec3(0, 14.5f, -5));
  cam->transform()->SetEulerAngles(Vec3(27, 0, 0));

  // The road: a plane 10 wide in chunks, kerbs, and grass on both sides.
  for (int i = 0; i < 13; ++i) {
    // Chunk centres run from 10 to 250 in steps of 20, so the chunks join end to end from 0 to
    // 260.
    float z = 10.0f + 20.0f * float(i);
    Mesh("Road", "plane", road, Vec3(0, 0, z), Vec3(kRoadWidth / 10.0f, 1, 2.0f));
    // The kerb centre lies 0.2 beyond the road edge and the kerb is 0.4 wide, so its inner side
    // meets the edge at 5 without covering the road.
    Mesh("Kerb", "cube", side, Vec3(-kRoadWidth / 2 - 0.2f, 0.1f, z), Vec3(0.4f, 0.3f, 20));
    Mesh("Kerb", "cube", side, Vec3(kRoadWidth / 2 + 0.2f, 0.1f, z), Vec3(0.4f, 0.3f, 20));
  }
  // Lying 0.05 below the road keeps the two planes from flickering through each other.
  Mesh("Ground", "plane", grass, Vec3(0, -0.05f, kRoadLength / 2), Vec3(30, 1, kRoadLength / 10 + 6));

  // Doors: pairs with labels.
  struct DoorSpec {
    float z;
    const char* left;
    std::shared_ptr<tv::Material> lm;
    const char* right;
    std::shared_ptr<tv::Material> rm;
  };
  const DoorSpec doors[] = {{28, "+20", doorAdd, "x2", doorMul},
                            {88, "-15", doorMinus, "+35", doorAdd},
                            {150, "x3", doorMul, "-40", doorMinus}};
  for (const auto& d : doors) {
    // Side 0 is the left door and side 1 the right. The label sits 0.4 nearer the start than its
    // door, so the approaching crowd sees it in front.
    for (int s = 0; s < 2; ++s) {
      float x = s ? 2.5f : -2.5f;
      Mesh("Door", "door", s ? d.rm : d.lm, Vec3(x, 2.0f, d.z), Vec3(4.6f, 4, 0.5f));
      Label(s ? d.right : d.left, Vec3(x, 2.4f, d.z - 0.4f), 1.6f, tv::Colors::White);
    }
  }
  // Hazards.
  for (int i = 0; i < 3; ++i) {
    // The saws stand at x = -3, 0 and 3, each 3 units further along, so they form a diagonal
    // across the road.
    tv::GameObject* saw = Mesh("Saw", "saw", hazard, Vec3(-3.0f + 3.0f * float(i), 1.1f, 50.0f + float(i) * 3), Vec3(2.2f));
    saw->AddComponent<DemoSpin>()->degreesPerSecond = 400;
  }
  for (int i = 0; i < 4; ++i) Mesh("Spikes", "spike", hazard, Vec3(-3.75f + 2.5f * float(i), 0.3f, 68), Vec3(2.2f, 0.6f, 1.6f));
  // The hammer hangs 3 units below this empty object, so rotating the pivot swings it in an arc.
  // Rotating the hammer itself would only turn it about its own centre.
  tv::GameObject* pivot = tv::GameObject::Create("HammerPivot");
  pivot->transform()->SetPosition(Vec3(0, 6, 110));
  pivot->AddComponent<DemoSwing>();
  Mesh("Hammer", "hammer", hazard, Vec3(0, -3, 0), Vec3(2.2f, 6, 2.2f), pivot->transform());
  tv::GameObject* roller = Mesh("Roller", "roller", hazard, Vec3(0, 1.0f, 124), Vec3(8, 1.8f, 1.8f));
  // The roller is stretched along x, so it has to turn about x to roll; the default z axis would
  // tip it end over end.
  roller->AddComponent<DemoSpin>()->axis = Vec3(1, 0, 0);
  Mesh("Hole", "hole", Mat("Hole", Color(0.3f, 0.3f, 0.35f, 1)), Vec3(2.5f, 0.05f, 136), Vec3(3.5f, 0.1f, 3.5f));
  for (int i = 0; i < 3; ++i) {
    tv::GameObject* key = Mesh("Key", "key", hazard, Vec3(-3.0f + 3.0f * float(i), 1.4f, 40.0f + 60.0f * float(i)), Vec3(1.2f));
    key->AddComponent<DemoSpin>()->axis = Vec3(0, 1, 0);
  }
  for (int i = 0; i < 8; ++i) {
    // The sine of the index weaves the coins from side to side within 3 units of the centre, from
    // z = 14 to z = 154.
    tv::GameObject* coin = Mesh("Coin", "coin", hazard, Vec3(3.0f * std::sin(float(i)), 1.0f, 14.0f + 20.0f * float(i)), Vec3(1.0f));
    auto* spin = coin->AddComponent<DemoSpin>();
    spin->axis = Vec3(0, 1, 0);
    spin->degreesPerSecond = 180;
  }
  // Enemies waiting on the road.
  auto controller = std::make_shared<tv::AnimatorController>();
  // The runners, the enemies and the boss share this controller. The state names must match the
  // strings given to Play, which are "Run" and "Idle" in DemoCrowd and "Dance" for the boss.
  controller->AddState("Idle", 1.2f).AddState("Run", 0.55f).AddState("Dance", 0.9f).AddState("Kick", 0.8f, false, "Idle");
  controller->defaultState = "Idle";
  for (int i = 0; i < 24; ++i) {
    // The same spiral as the crowd, at a fixed spacing: the last of the 24 stands about 2.2 units
    // from the centre at z = 165.
    float a = float(i) * 137.5f * tv::kDeg2Rad, r = 0.45f * std::sqrt(float(i) + 0.5f);
    tv::GameObject* e = Mesh("Enemy", "enemy", enemyMat, Vec3(r * std::cos(a), 0.5f, 165 + r * std::sin(a)),
                             Vec3(0.6f, 0.85f, 0.6f));
    // Half a turn about y, so enemies face the opposite way to the runners, who keep the default
    // rotation.
    e->transform()->SetEulerAngles(Vec3(0, 180, 0));
    e->tag = "Enemy";
    e->AddComponent<tv::Animator>()->SetController(controller);
  }
  // Fortress, gates, flag, boss.
  Mesh("Finish", "plane", finish, Vec3(0, 0.02f, 185), Vec3(1.0f, 1, 0.2f));
  Mesh("Fortress", "fortress", stone, Vec3(0, 6, 215), Vec3(20, 12, 6));
  Mesh("Gate", "gate", wood, Vec3(-1.1f, 2.2f, 211.7f), Vec3(2.2f, 4.2f, 0.4f));
  Mesh("Gate", "gate", wood, Vec3(1.1f, 2.2f, 211.7f), Vec3(2.2f, 4.2f, 0.4f));
  Mesh("Flag", "flag", flagMat, Vec3(0, 15, 215), Vec3(4, 6, 1));
  tv::GameObject* boss = Mesh("Boss", "boss", Mat("Boss", Color(0.6f, 0.3f, 0.85f, 1)), Vec3(0, 2.2f, 205), Vec3(2.6f, 4.4f, 2.6f));
  boss->transform()->SetEulerAngles(Vec3(0, 180, 0));
  boss->AddComponent<tv::Animator>()->SetController(controller);
  // Comes after SetController, because the state it names belongs to that controller. The enemies
  // get no such call and stay in Idle.
  boss->GetComponent<tv::Animator>()->Play("Dance");
  Mesh("Rocket", "rocket", flagMat, Vec3(-3.5f, 3.0f, 60), Vec3(0.8f, 0.8f, 2.2f));
  Mesh("Arrow", "arrow", Mat("Fletch", Color(1, 1, 1, 1)), Vec3(3.5f, 3.0f, 62), Vec3(0.6f, 0.6f, 2.0f));

  // Fireworks burst over the fortress.
  tv::GameObject* fx = tv::GameObject::Create("Fireworks");
  fx->transform()->SetPosition(Vec3(0, 14, 205));
  auto* ps = fx->AddComponent<tv::ParticleSystem>();
  ps->startColor = Color(1.0f, 0.85f, 0.2f, 1);
  ps->startSize = 0.5f;
  ps->startSpeed = 6;
  ps->startLifetime = 1.4f;
  ps->duration = 1.5f;
  ps->burstCount = 60;
  // With no steady emission, the particles come from the burst of 60 alone.
  ps->emissionRate = 0;
  ps->gravityModifier = 0.3f;
  ps->fadeOut = true;

  // The squad and its label.
  tv::GameObject* squad = tv::GameObject::Create("DemoSquad");
  // The same z that DemoCrowd returns to when it loops.
  squad->transform()->SetPosition(Vec3(0, 0, 8));
  auto* crowd = squad->AddComponent<DemoCrowd>();
  crowd->cameraRig = cam->transform();
  BuildCrowd(squad->transform(), o.runners, runnerMat, controller);
  // A child of the squad, so it travels with the crowd. The number is written once from the
  // options and does not follow later changes.
  tv::TextLabel3D* count = Label(std::to_string(o.runners).c_str(), Vec3(0, 3.2f, 0), 1.3f, tv::Colors::White, squad->transform());
  count->faceCamera = true;
  count->gameObject()->name = "SquadCount";

  // The menu canvas.
  tv::GameObject* canvasGo = tv::CreateUIObject("DemoMenu");
  auto* canvas = canvasGo->AddComponent<tv::Canvas>();
  canvas->referenceResolution = Vec2(1080, 1920);
  // Pins an object to one anchor point and offsets it from there, so with a top anchor a y of -110
  // means 110 units down. The RectTransform is used unchecked, so the object must come from
  // CreateUIObject.
  auto place = [](tv::GameObject* go, Vec2 anchor, Vec2 pos, Vec2 size) {
    auto* rt = go->GetComponent<tv::RectTransform>();
    rt->SetAnchors(anchor);
    rt->anchoredPosition = pos;
    rt->sizeDelta = size;
  };
  // Returns the component so a caller can adjust it afterwards, as the subtitle does with its
  // colour.
  auto text = [&](const char* name, tv::Transform* parent, const char* s, int size, Vec2 anchor, Vec2 pos, Vec2 box) {
    tv::GameObject* go = tv::CreateUIObject(name, parent);
    place(go, anchor, pos, box);
    auto* t = go->AddComponent<tv::Text>();
    t->text = s;
    t->fontSize = size;
    t->bold = true;
    t->outline = true;
    t->outlineColor = Color(0.1f, 0.15f, 0.35f, 1);
    t->outlineWidth = 4;
    return t;
  };
  // Top bar: level and coins (always shown).
  tv::GameObject* hud = tv::CreateUIObject("DemoHud");
  // A canvas separate from the menu, so hiding the menu on start leaves the level, coins and
  // progress bar on screen.
  hud->AddComponent<tv::Canvas>()->sortingOrder = 1;
  text("Level", hud->transform(), "Level 1", 64, Vec2(0.5f, 1), Vec2(0, -110), Vec2(600, 100));
  tv::GameObject* coinPanel = tv::CreateUIObject("CoinPanel", hud->transform());
  place(coinPanel, Vec2(1, 1), Vec2(-190, -110), Vec2(300, 96));
  auto* cp = coinPanel->AddComponent<tv::Image>();
  cp->sprite = "panel";
  cp->color = Color(0.1f, 0.15f, 0.3f, 0.55f);
  tv::GameObject* coinIcon = tv::CreateUIObject("CoinIcon", coinPanel->transform());
  place(coinIcon, Vec2(0, 0.5f), Vec2(50, 0), Vec2(80, 80));
  coinIcon->AddComponent<tv::Image>()->sprite = "coin";
  auto* coinText = text("Coins", coinPanel->transform(), "1,250", 54, Vec2(0.5f, 0.5f), Vec2(30, 0), Vec2(200, 90));
  coinText->alignment = tv::Text::Anchor::MiddleCenter;
  tv::GameObject* keys = tv::CreateUIObject("Keys", hud->transform());
  place(keys, Vec2(0, 1), Vec2(170, -110), Vec2(260, 96));
  auto* kp = keys->AddComponent<tv::Image>();
  kp->sprite = "panel";
  kp->color = Color(0.1f, 0.15f, 0.3f, 0.55f);
  for (int i = 0; i < 3; ++i) {
    tv::GameObject* k = tv::CreateUIObject("Key", keys->transform());
    place(k, Vec2(0, 0.5f), Vec2(50 + 80.0f * float(i), 0), Vec2(72, 72));
    auto* img = k->AddComponent<tv::Image>();
    img->sprite = "key";
    // The last of the three keys is dimmed, so the panel reads as two keys collected out of three.
    if (i == 2) img->color = Color(0.3f, 0.3f, 0.35f, 0.7f);
  }
  // Progress bar.
  tv::GameObject* barBack = tv::CreateUIObject("ProgressBack", hud->transform());
  place(barBack, Vec2(0.5f, 1), Vec2(0, -215), Vec2(640, 34));
  auto* bb = barBack->AddComponent<tv::Image>();
  bb->sprite = "panel";
  bb->color = Color(0.1f, 0.15f, 0.3f, 0.5f);
  tv::GameObject* bar = tv::CreateUIObject("Progress", barBack->transform());
  bar->GetComponent<tv::RectTransform>()->Stretch(5);
  auto* fill = bar->AddComponent<tv::Image>();
  fill->sprite = "bar";
  fill->color = Color(1.0f, 0.8f, 0.15f, 1);
  fill->type = tv::Image::Type::Filled;
  fill->fillMethod = tv::Image::FillMethod::Horizontal;
  // A fixed sample value; the crowd's movement does not update it.
  fill->fillAmount = 0.35f;

  text("Title", canvasGo->transform(), "TARNVALE", 150, Vec2(0.5f, 0.5f), Vec2(0, 560), Vec2(1000, 200));
  auto* sub = text("Subtitle", canvasGo->transform(), "Lead the crowd to the fortress!", 52, Vec2(0.5f, 0.5f),
                   Vec2(0, 430), Vec2(1000, 90));
  sub->color = Color(1.0f, 0.93f, 0.5f, 1);
  tv::GameObject* start = tv::CreateUIObject("DemoStart", canvasGo->transform());
  place(start, Vec2(0.5f, 0), Vec2(0, 420), Vec2(620, 170));
  auto* startImg = start->AddComponent<tv::Image>();
  startImg->sprite = "button";
  startImg->color = Color(0.2f, 0.78f, 0.35f, 1);
  auto* button = start->AddComponent<tv::Button>();
  button->targetGraphic = startImg;
  text("StartLabel", start->transform(), "TAP TO PLAY", 72, Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(600, 150));
  // The click handler holds a reference object rather than a raw pointer and checks it when
  // clicked, so it can tell if the canvas no longer exists.
  tv::Ref<tv::GameObject> menuRef(canvasGo);
  button->onClick.Add([menuRef] {
    // Setting the flag is enough to start the run: DemoCrowd notices the change in its next Update
    // and switches the animations. Hiding the canvas also takes the button away.
    gRunning = true;
    if (tv::GameObject* m = menuRef.get()) m->SetActive(false);
  });
  // Settings toggles and boosters along the bottom.
  const char* icons[] = {"sound_on", "vibrate_on", "gift", "wheel"};
  // The four buttons are centred as a row at x = -330, -110, 110 and 330. Each icon string serves
  // as both object name and sprite name, and no click action is attached.
  for (int i = 0; i < 4; ++i) {
    tv::GameObject* b = tv::CreateUIObject(icons[i], canvasGo->transform());
    place(b, Vec2(0.5f, 0), Vec2(-330.0f + 220.0f * float(i), 200), Vec2(150, 150));
    auto* bg = b->AddComponent<tv::Image>();
    bg->sprite = "round_button";
    bg->color = Color(0.15f, 0.25f, 0.55f, 0.8f);
    b->AddComponent<tv::Button>()->targetGraphic = bg;
    tv::GameObject* ic = tv::CreateUIObject("Icon", b->transform());
    ic->GetComponent<tv::RectTransform>()->Stretch(25);
    ic->AddComponent<tv::Image>()->sprite = icons[i];
  }
  // Gives a scene that starts running the same look as after a tap on the start button.
  if (o.running) canvasGo->SetActive(false);
  // Boosters during the run (drawn on the HUD).
  const char* boosters[] = {"rocket", "arrow", "shield"};
  // The boosters run down the right edge at y = 160, -10 and -180 from the middle of the screen.
  for (int i = 0; i < 3; ++i) {
    tv::GameObject* b = tv::CreateUIObject(boosters[i], hud->transform());
    place(b, Vec2(1, 0.5f), Vec2(-110, 160.0f - 170.0f * float(i)), Vec2(140, 140));
    auto* bg = b->AddComponent<tv::Image>();
    bg->sprite = "round_button";
    bg->color = Color(1, 1, 1, 0.85f);
    tv::GameObject* ic = tv::CreateUIObject("Icon", b->transform());
    ic->GetComponent<tv::RectTransform>()->Stretch(22);
    ic->AddComponent<tv::Image>()->sprite = boosters[i];
    tv::GameObject* n = tv::CreateUIObject("Count", b->transform());
    place(n, Vec2(1, 0), Vec2(-10, 20), Vec2(60, 60));
    auto* badge = n->AddComponent<tv::Image>();
    badge->sprite = "circle";
    badge->color = Color(0.95f, 0.25f, 0.3f, 1);
    text("CountText", n->transform(), "3", 40, Vec2(0.5f, 0.5f), Vec2(0, 0), Vec2(60, 60));
  }
}

}  // namespace

namespace demo {
// Lets code outside this source read the flag without being able to change it.
bool Running() { return gRunning; }
}  // namespace demo

// The options are captured by value because the engine keeps the builder after this call returns,
// when a reference to the parameter would dangle. Registration has to come before loading, since
// the load looks up index 0.
void LoadDemoScene(tv::Engine& engine, DemoOptions options) {
  engine.RegisterScene(0, [options] { BuildScene(options); });
  engine.LoadScene(0);
}

}  // namespace desktop
