-- The demo's arcade cabinet: a small catching game. Drops fall down the
-- screen; the player's paddle runs under the lowest one and catches it for
-- a hundred points, and a drop that reaches the floor starts again from the top.
-- After its frames the game enters its score in high-score game 0; it plays
-- on until it is switched off.
local frames = 240
local layer = -1
local paddle = -1
local drops = {}
local score = 0
local catchSound = -1
local paddleSpeed = 360
local floor = 220
local top = -250

local function Restart(sprite, k)
  -- Across the screen by the drop's number and the catches so far.
  local x = 260 * MGArcade_Sin(k * 1.7 + score * 0.013)
  MGArcade_Sprite_SetPos(layer, sprite, x, top - 60 * k)
  MGArcade_Sprite_SetVel(layer, sprite, 0, 40)
end

local function DropUpdate(dt, l, sprite)
  local x, y = MGArcade_Sprite_GetPos(l, sprite)
  if y > floor + 20 then
    for k = 1, #drops do
      if drops[k] == sprite then
        Restart(sprite, k)
      end
    end
  end
end

local function PaddleUpdate(dt, l, sprite)
  -- Under the lowest drop still above the floor.
  local px, py = MGArcade_Sprite_GetPos(l, sprite)
  local best, bestY = nil, -10000
  for k = 1, #drops do
    local x, y = MGArcade_Sprite_GetPos(l, drops[k])
    if y < floor and y > bestY then
      best, bestY = x, y
    end
  end
  local vx = 0
  if best ~= nil then
    if best > px + 4 then
      vx = paddleSpeed
    elseif best < px - 4 then
      vx = -paddleSpeed
    end
  end
  MGArcade_Sprite_SetVel(l, sprite, vx, 0)
end

local function PaddleHit(l, sprite, otherLayer, other)
  for k = 1, #drops do
    if drops[k] == other then
      score = score + 100
      if catchSound >= 0 then
        SoundPlay2D("ArcadeCatch")
      end
      Restart(other, k)
    end
  end
end

local function ScreenUpdate(dt)
  MGArcade_DrawText(-200, -210, "ARCADE_SCORE", score)
end

function main()
  MinigameCreate("ARCADE", true)
  MGArcade_LoadTextures("Cabinet")
  MGArcade_LoadSounds("Cabinet")
  catchSound = MGArcade_GetSoundID("ArcadeCatch")
  local border = MGArcade_GetTextureID("border")
  local paddleTexture = MGArcade_GetTextureID("paddle")
  local dropTexture = MGArcade_GetTextureID("drop")
  local back = MGArcade_GetTextureID("stars")
  MGArcade_InitScreen(0, 0, 24, border, border, ScreenUpdate)
  MGArcade_SetFont(0, 1.0)
  MGArcade_SetRasteryEffect(true)
  layer = MGArcade_CreateLayer(640, 480)
  MGArcade_Layer_SetPos(layer, 0, 0)
  MGArcade_Layer_SetCol(layer, 20, 20, 60, 255)
  MGArcade_Layer_SetTexture(layer, back)
  paddle = MGArcade_Layer_AddSprite(layer, PaddleUpdate, PaddleHit)
  MGArcade_Sprite_SetSize(layer, paddle, 64, 16)
  MGArcade_Sprite_SetTexture(layer, paddle, paddleTexture)
  MGArcade_Sprite_SetCol(layer, paddle, 128, 128, 128, 255)
  MGArcade_Sprite_SetPos(layer, paddle, 0, floor)
  MGArcade_Sprite_SetVisible(layer, paddle, true)
  for k = 1, 4 do
    local drop = MGArcade_Layer_AddSprite(layer, DropUpdate)
    drops[k] = drop
    MGArcade_Sprite_SetSize(layer, drop, 24, 24)
    MGArcade_Sprite_SetCollSize(layer, drop, 24)
    MGArcade_Sprite_SetTexture(layer, drop, dropTexture)
    MGArcade_Sprite_SetCol(layer, drop, 128, 128, 128, 255)
    MGArcade_Sprite_SetAcc(layer, drop, 0, 160)
    MGArcade_Sprite_SetRotSpeed(layer, drop, 90)
    MGArcade_Sprite_SetVisible(layer, drop, true)
    Restart(drop, k)
  end
  MinigameEnableHUD(true)
  -- The score goes in once the game has run its frames; play goes on until the game is
  -- ended from outside (the cabinet switched off).
  local entered = false
  local f = 0
  while MinigameIsActive() do
    f = f + 1
    if f == frames and not entered then
      MinigameSetHighScoreFromASCII(0, score, "KEB")
      entered = true
    end
    Wait(0)
  end
  if not entered then
    MinigameSetHighScoreFromASCII(0, score, "KEB")
  end
end
