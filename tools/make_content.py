#!/usr/bin/env python3
"""Writes Quorvane's authored content: content/build.json, assets.json, prefabs/, scenes/ and the
play scripts of content/play/.

The scenes are big and repetitive (eight levels per mode, each with its road, barriers, coins,
goal, route and car), so they are built here and the JSON is committed. Edit this file, not the
JSON, and run it again:

    python3 tools/make_content.py            # writes the files
    python3 tools/make_content.py --check    # fails when the committed files are out of date

Before writing, every component, field and button binding is checked against the bind() of its
class in engine/ and game/, so a misspelt field is caught here rather than at load time. A
component class that is not registered yet (work in progress) is left out with a warning, and so
are the bindings that call it.
"""

import argparse
import json
import math
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"

# ----------------------------------------------------------------------------- scene vocabulary

MODES = {
    # mode number: scene, list field of the level manager, completion trigger, level prefix,
    # the menu's load operation, stored mode name
    1: dict(scene="GameplayCountryCars", list_field="CountryLevels", trigger="LevelWin",
            prefix="CountryLevel", load_op="LoadLevel3", mode_name="CountryPoliceCarMode",
            label="Mode1", win_delay=7),
    2: dict(scene="GamPlayPoliceCars", list_field="Levels", trigger="LevelWinSecond",
            prefix="CareerLevel", load_op="LoadLevel", mode_name="PoliceCarMode",
            label="Mode2", win_delay=6),
    3: dict(scene="StuntModeGameplay", list_field="StuntLevels", trigger="LevelWinThird",
            prefix="StuntLevel", load_op="LoadLevel2", mode_name="StuntsMode",
            label="Mode3", win_delay=6),
}
LEVELS_PER_MODE = 8
BUILD = ["Consent", "Splash", "MainMenu", "GamPlayPoliceCars", "GameplayCountryCars",
         "StuntModeGameplay"]

# ----------------------------------------------------------------------------- small builders


def obj(name, *, pos=None, rot=None, scale=None, comps=None, children=None, active=True,
        tag=None):
    o = {"name": name}
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if pos is not None:
        o["position"] = [round(float(v), 3) for v in pos]
    if rot is not None:
        o["rotation"] = [round(float(v), 3) for v in rot]
    if scale is not None:
        o["scale"] = [round(float(v), 3) for v in scale]
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def inst(prefab, name, *, pos=None, rot=None, scale=None, comps=None, children=None,
         active=True, overrides=None, tag=None):
    o = obj(name, pos=pos, rot=rot, scale=scale, comps=comps, children=children, active=active,
            tag=tag)
    o = {"prefab": prefab, **o}
    if overrides:
        o["overrides"] = overrides
    return o


def comp(type_, **fields):
    return {"type": type_, **fields}


def mesh(m, material, **extra):
    return comp("MeshRenderer", mesh=m, material=material, **extra)


def call(target, component, op, arg=None):
    b = {"target": target, "component": component, "op": op}
    if arg is not None:
        b["arg"] = arg
    return b


def show(target, on=True):
    return call(target, "GameObject", "SetActive", on)


# --- interface, laid out on a 1280 x 720 reference screen


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=None, stretch=None):
    """A RectTransform. `stretch` gives (anchorMin, anchorMax) for elements that fill a band."""
    amin, amax = (stretch if stretch else (anchor, anchor))
    return comp("RectTransform", anchorMin=list(amin), anchorMax=list(amax),
                pivot=list(pivot if pivot else (0.5, 0.5)), anchoredPosition=list(pos),
                sizeDelta=list(size))


FULL = rect(stretch=((0, 0), (1, 1)), size=(0, 0))

WHITE = [1, 1, 1, 1]
INK = [0.1, 0.12, 0.16, 1]
GOLD = [1, 0.82, 0.2, 1]


def label(name, text, r, size=28, color=WHITE, align="center", active=True, extra=None):
    comps = [r, comp("Text", text=text, color=color, fontSize=size, alignment=align)]
    if extra:
        comps += extra
    return obj(name, comps=comps, active=active)


def image(name, r, color, sprite=None, active=True, children=None, extra=None):
    img = comp("Image", color=color)
    if sprite:
        img["sprite"] = sprite
    comps = [r, img] + (extra or [])
    return obj(name, comps=comps, active=active, children=children)


def button(name, text, on_click, r, color=(0.16, 0.45, 0.85, 1), active=True, interactable=True,
           children=None, size=26, extra=None):
    """A button with its label. `on_click` is a list of bindings, run in order on a tap."""
    b = comp("Button", onClick=list(on_click))
    if not interactable:
        b["interactable"] = False
    kids = [label("Label", text, FULL, size=size)] if text else []
    kids += children or []
    return obj(name, comps=[r, comp("Image", color=list(color)), b] + (extra or []),
               children=kids, active=active)


def panel(name, children, active=False, color=(0.04, 0.07, 0.12, 0.82), r=None, extra=None):
    return image(name, r or FULL, list(color), active=active, children=children, extra=extra)


def column(x, y0, step, i):
    return (x, y0 - step * i)


# ----------------------------------------------------------------------------- assets


def assets():
    def m(rgb, texture=None, emission=None, a=1.0):
        d = {"color": [round(c, 3) for c in rgb] + [a]}
        if texture:
            d["texture"] = texture
        if emission:
            d["emission"] = emission
        return d

    materials = {
        # the town
        "Grass": m((0.36, 0.6, 0.3)),
        "GrassDark": m((0.28, 0.5, 0.25)),
        "Road": m((0.2, 0.21, 0.23)),
        "RoadMarking": m((0.96, 0.95, 0.88)),
        "Kerb": m((0.78, 0.78, 0.74)),
        "Barrier": m((0.93, 0.35, 0.18), texture="barrier_stripes"),
        "BarrierWhite": m((0.92, 0.92, 0.9)),
        "Concrete": m((0.72, 0.71, 0.68)),
        "RampSurface": m((0.95, 0.7, 0.16), texture="ramp_chevrons"),
        "Sidewalk": m((0.66, 0.64, 0.6)),
        "BuildingCream": m((0.93, 0.87, 0.74)),
        "BuildingBrick": m((0.7, 0.36, 0.28), texture="bricks"),
        "BuildingBlue": m((0.46, 0.6, 0.76)),
        "BuildingGrey": m((0.62, 0.64, 0.68)),
        "BuildingMint": m((0.6, 0.8, 0.7)),
        "Roof": m((0.42, 0.24, 0.2)),
        "Window": m((0.55, 0.75, 0.92), emission=0.15),
        "TreeTrunk": m((0.45, 0.3, 0.18)),
        "TreeLeaves": m((0.22, 0.55, 0.24)),
        "TreeLeavesLight": m((0.4, 0.66, 0.26)),
        "LampPost": m((0.25, 0.27, 0.3)),
        "LampGlow": m((1.0, 0.93, 0.7), emission=1.0),
        "Water": m((0.25, 0.5, 0.8), a=0.9),
        "Coin": m((1.0, 0.8, 0.15), emission=0.35),
        "Goal": m((0.2, 0.95, 0.35), emission=0.4, a=0.45),
        "GoalPost": m((0.95, 0.95, 0.95)),
        "Arrow": m((1.0, 0.88, 0.1), emission=0.5),
        "Waypoint": m((0.2, 0.85, 1.0), emission=0.3, a=0.6),
        "Obstacle": m((0.85, 0.15, 0.2), texture="hazard"),
        "Caravan": m((0.95, 0.92, 0.82), texture="caravan_stripe"),
        "Tent": m((0.95, 0.55, 0.2)),
        "Plane": m((0.9, 0.92, 0.95)),
        "Crate": m((0.62, 0.43, 0.24), texture="crate_planks"),
        "Fan": m((0.8, 0.82, 0.85)),
        # the cars: the body paint, the glass, the parts
        "CarBlue": m((0.12, 0.3, 0.78)),
        "CarBlack": m((0.08, 0.08, 0.1)),
        "CarWhite": m((0.93, 0.94, 0.96)),
        "Glass": m((0.12, 0.16, 0.25)),
        "Tyre": m((0.08, 0.08, 0.09)),
        "LightBar": m((0.2, 0.2, 0.22)),
        "SirenRed": m((1.0, 0.12, 0.1), emission=1.0),
        "SirenBlue": m((0.12, 0.3, 1.0), emission=1.0),
        "Headlamp": m((1.0, 0.97, 0.85), emission=1.2),
        "PoliceDecal": m((0.95, 0.95, 0.98), texture="police_text"),
        "CountryBadge": m((1.0, 0.84, 0.2), texture="badge"),
        # the eight liveries
        "LiveryUAE": m((0.0, 0.52, 0.28), texture="livery_uae"),
        "LiveryUK": m((0.1, 0.2, 0.6), texture="livery_uk"),
        "LiveryBrazil": m((0.0, 0.6, 0.25), texture="livery_brazil"),
        "LiveryItaly": m((0.0, 0.55, 0.3), texture="livery_italy"),
        "LiverySpain": m((0.78, 0.1, 0.12), texture="livery_spain"),
        "LiveryNyanCat": m((1.0, 0.55, 0.8), texture="livery_nyancat"),
        "LiveryUSA": m((0.33, 0.4, 0.25), texture="livery_camo"),
        "LiveryCanada": m((0.85, 0.1, 0.12), texture="livery_canada"),
        # flags
        "FlagUSA": m((0.7, 0.12, 0.2), texture="flag_usa"),
        "FlagUAE": m((0.0, 0.45, 0.2), texture="flag_uae"),
        "FlagUK": m((0.0, 0.14, 0.49), texture="flag_uk"),
        "FlagBrazil": m((0.0, 0.6, 0.2), texture="flag_brazil"),
        "FlagItaly": m((0.0, 0.57, 0.27), texture="flag_italy"),
        "FlagSpain": m((0.78, 0.1, 0.12), texture="flag_spain"),
        "FlagNyan": m((1.0, 0.6, 0.85), texture="flag_nyan"),
        "FlagCamo": m((0.36, 0.42, 0.26), texture="flag_camo"),
        # rims
        "RimGTR": m((0.75, 0.76, 0.8)),
        "RimLFA": m((0.95, 0.75, 0.2)),
        "RimF1": m((0.85, 0.12, 0.12)),
        # number plates
        "PlateUSA": m((0.95, 0.95, 0.92), texture="plate_usa"),
        "PlateUK": m((0.98, 0.85, 0.15), texture="plate_uk"),
        "PlateUAE": m((0.96, 0.96, 0.96), texture="plate_uae"),
        # the garage
        "ShowroomFloor": m((0.3, 0.32, 0.36)),
        "Turntable": m((0.55, 0.57, 0.6)),
        "ShowroomWall": m((0.18, 0.2, 0.26)),
    }
    sprites = {
        "PoliceRed": {"color": [1, 0.15, 0.1, 1], "image": "police_red"},
        "PoliceBlue": {"color": [0.15, 0.35, 1, 1], "image": "police_blue"},
        "PoliceWhite": {"color": [1, 1, 1, 1], "image": "police_white"},
        "Logo": {"color": [1, 1, 1, 1], "image": "quorvane_logo"},
        "CoinIcon": {"color": [1, 0.82, 0.2, 1], "image": "coin"},
        "LockIcon": {"color": [0.9, 0.9, 0.92, 1], "image": "lock"},
        "VideoIcon": {"color": [1, 0.3, 0.25, 1], "image": "video"},
        "StarIcon": {"color": [1, 0.85, 0.2, 1], "image": "star"},
        "CheckIcon": {"color": [0.3, 0.9, 0.4, 1], "image": "check"},
        "CalendarIcon": {"color": [1, 1, 1, 1], "image": "calendar"},
        "SirenIcon": {"color": [1, 1, 1, 1], "image": "siren"},
        "ArrowIcon": {"color": [1, 1, 1, 1], "image": "arrow"},
    }
    clips = {
        "click": {"length": 0.06, "synth": "click"},
        "coin": {"length": 0.35, "synth": "coin"},
        "siren": {"length": 2.4, "synth": "siren"},
        "engine": {"length": 1.0, "synth": "engine"},
        "music": {"length": 8.0, "synth": "music"},
        "timeout": {"length": 0.9, "synth": "timeout"},
        "spray": {"length": 1.0, "synth": "spray"},
        "aeroplane": {"length": 2.0, "synth": "aeroplane"},
    }
    curves = {
        "PanelEase": [[0, 0], [0.5, 0.75], [1, 1]],
        "Linear": [[0, 0], [1, 1]],
    }
    return {"materials": materials, "sprites": sprites, "clips": clips, "curves": curves}


# ----------------------------------------------------------------------------- prefabs
# A car faces +z. Its origin is the centre of mass, at the height of the wheel centres, as the
# car controller expects; the parts below are placed around it.

WHEELS = {"FL": (-0.82, 1.35), "FR": (0.82, 1.35), "RL": (-0.82, -1.35), "RR": (0.82, -1.35)}
RIM_SETS = {"GTR": "RimGTR", "LFA": "RimLFA", "F1": "RimF1"}
PLATE_SETS = {"USA": "PlateUSA", "UK": "PlateUK", "UAE": "PlateUAE"}
# Flag decals: the three single USA, UAE and UK flags (roof and both doors), two for each of the
# other liveries (the doors).
FLAG_SPOTS = [((0, 0.83, -0.55), (0.9, 0.02, 0.55)),      # roof
              ((-0.97, 0.36, 0.2), (0.02, 0.2, 0.55)),    # left door
              ((0.97, 0.36, 0.2), (0.02, 0.2, 0.55))]     # right door
FLAGS_SINGLE = {"USA": "FlagUSA", "UAE": "FlagUAE", "UK": "FlagUK"}
FLAGS_LIST = {"Brazil": "FlagBrazil", "Italy": "FlagItaly", "Spain": "FlagSpain",
              "Nyan": "FlagNyan", "Camo": "FlagCamo"}
LIVERY_MATERIALS = {  # field of CarMaterialManagerCountry: material
    "UKMaterials": "LiveryUK", "UAEMaterials": "LiveryUAE", "CanadaMaterials": "LiveryCanada",
    "BrazilMaterial": "LiveryBrazil", "ItalyMaterial": "LiveryItaly",
    "SpainMaterial": "LiverySpain", "NiyanCatMaterial": "LiveryNyanCat",
    "USALiveryMaterial": "LiveryUSA"}


def car_look_components():
    """The paint and livery components of one car, applying the stored look when it appears."""
    country = comp("CarMaterialManagerCountry", cars=["./Livery"],
                   To_Disable=["./PoliceDecal"], To_Enable="./CountryBadge")
    for field, material in LIVERY_MATERIALS.items():
        country[field] = [material]
    for key, prefix in (("Usa", "USA"), ("Uae", "UAE"), ("Uk", "UK")):
        country[f"{key}Flag"] = f"./Flags/Flag{prefix}1"
        country[f"{key}Flag2"] = f"./Flags/Flag{prefix}2"
        country[f"{key}Flag3"] = f"./Flags/Flag{prefix}3"
    for field, prefix in (("BrazilFlag", "Brazil"), ("SpainFlag", "Spain"),
                          ("ItalyFlag", "Italy"), ("Nyanflag", "Nyan"), ("CamoFlag", "Camo")):
        country[field] = [f"./Flags/Flag{prefix}1", f"./Flags/Flag{prefix}2"]
    paint = comp("CarMaterialManager", cars=["./Body"], blueMaterials=["CarBlue"],
                 blackMaterials=["CarBlack"])
    return [paint, country]


def prefab_car_visual():
    """What every car shows: body, livery band, cabin, police lights, wheels, rims, plates and
    flags. The rim, plate and flag sets start hidden; the stored look shows one of each."""
    kids = [
        obj("Body", pos=(0, 0.25, 0), scale=(1.9, 0.6, 4.3), comps=[mesh("box", "CarBlue")]),
        obj("Livery", pos=(0, 0.36, 0), scale=(1.93, 0.24, 4.34),
            comps=[mesh("box", "LiveryCanada")]),
        obj("PoliceDecal", pos=(0, 0.57, 1.5), scale=(1.7, 0.02, 0.9),
            comps=[mesh("box", "PoliceDecal")]),
        obj("CountryBadge", active=False, pos=(0, 0.57, 1.5), scale=(0.7, 0.02, 0.5),
            comps=[mesh("box", "CountryBadge")]),
        obj("Cabin", pos=(0, 0.8, -0.35), scale=(1.62, 0.5, 2.1), comps=[mesh("box", "Glass")]),
        obj("LightBar", pos=(0, 1.1, -0.35), scale=(1.25, 0.12, 0.32),
            comps=[mesh("box", "LightBar")]),
        obj("RedLight", pos=(-0.36, 1.2, -0.35), scale=(0.5, 0.12, 0.3),
            comps=[mesh("box", "SirenRed"),
                   comp("Light", color=[1, 0.1, 0.1, 1], intensity=2.5, range=7)]),
        obj("BlueLight", pos=(0.36, 1.2, -0.35), scale=(0.5, 0.12, 0.3), active=False,
            comps=[mesh("box", "SirenBlue"),
                   comp("Light", color=[0.1, 0.3, 1, 1], intensity=2.5, range=7)]),
        obj("Flasher", pos=(0, 1.32, -0.35), scale=(0.6, 0.25, 1),
            comps=[comp("SpriteRenderer", sprite="PoliceRed"),
                   comp("PoliceFlasher", lightSprites=["PoliceRed", "PoliceWhite", "PoliceBlue"],
                        flashSpeed=0.5)]),
        obj("HeadlampL", pos=(-0.65, 0.35, 2.16), scale=(0.42, 0.16, 0.04),
            comps=[mesh("box", "Headlamp")]),
        obj("HeadlampR", pos=(0.65, 0.35, 2.16), scale=(0.42, 0.16, 0.04),
            comps=[mesh("box", "Headlamp")]),
        obj("Headlight", pos=(0, 0.4, 2.2), rot=(8, 0, 0),
            comps=[comp("Light", lightType="spot", color=[1, 0.95, 0.8, 1], intensity=1.6,
                        range=30, spotAngle=50),
                   comp("HeadLight", flashDuration=0.2, flashInterval=2.0)]),
    ]
    for w, (x, z) in WHEELS.items():
        kids.append(obj(f"Tyre{w}", pos=(x, 0, z), scale=(0.72, 0.72, 0.72),
                        comps=[mesh("wheel", "Tyre")]))
    for rim, material in RIM_SETS.items():
        for w, (x, z) in WHEELS.items():
            out = 0.07 if x > 0 else -0.07
            kids.append(obj(f"Rim{rim}{w}", active=False, pos=(x + out, 0, z),
                            scale=(0.3, 0.48, 0.48), comps=[mesh("wheel", material)]))
    for plate, material in PLATE_SETS.items():
        kids.append(obj(f"Plate{plate}Front", active=False, pos=(0, 0.1, 2.17),
                        scale=(0.6, 0.16, 0.03), comps=[mesh("box", material)]))
        kids.append(obj(f"Plate{plate}Rear", active=False, pos=(0, 0.1, -2.17),
                        scale=(0.6, 0.16, 0.03), comps=[mesh("box", material)]))
    flags = []
    for prefix, material in FLAGS_SINGLE.items():
        for i, (p, s) in enumerate(FLAG_SPOTS, 1):
            flags.append(obj(f"Flag{prefix}{i}", active=False, pos=p, scale=s,
                             comps=[mesh("box", material)]))
    for prefix, material in FLAGS_LIST.items():
        for i, (p, s) in enumerate(FLAG_SPOTS[1:], 1):
            flags.append(obj(f"Flag{prefix}{i}", active=False, pos=p, scale=s,
                             comps=[mesh("box", material)]))
    kids.append(obj("Flags", children=flags))
    return obj("CarVisual", comps=car_look_components() + [
        comp("PoliceSiren", redlight="./RedLight", bluelight="./BlueLight", waittime=0.2)],
        children=kids)


def prefab_police_car():
    """A drivable police car of a level: the car visual with its physics, its siren sound, the
    reset to its spawn point, the navigation head the route trail follows and the guidance
    arrow above it pointing at the level's goal."""
    return inst("CarVisual", "PoliceCar", tag="Player", comps=[
        comp("RigidBody", mass=1200, angularDrag=0.05),
        comp("BoxCollider", size=[1.9, 0.7, 4.3], center=[0, 0.3, 0]),
        comp("CarController"),
        comp("CarResetFix", spawnPoint="../CarSpawn", respawnHeight=1.0),
        comp("PoliceSirenSound", sirenSound="./SirenSound"),
    ], children=[
        obj("SirenSound", comps=[comp("AudioSource", clip="siren", loop=True, volume=0.5,
                                      playOnAwake=False)]),
        obj("NavigationHead", pos=(0, 0, 2.4)),
        obj("ArrowPivot", pos=(0, 2.3, 0), comps=[
            comp("Arrow", destination="../../Goal", arrow="./ArrowMesh")],
            children=[obj("ArrowMesh", scale=(1.3, 1.3, 1.3), comps=[mesh("arrow", "Arrow")])]),
    ])


def prefab_coin():
    return obj("Coin", comps=[
        mesh("coin", "Coin"),
        comp("SphereCollider", isTrigger=True, radius=1.0),
        comp("Coin", coinSound="coin", coinText="coinText"),
    ])


def prefab_goal():
    """The goal of a level: a trigger across the road with two posts and a banner. The level adds
    its mode's completion trigger."""
    return obj("Goal", comps=[
        comp("BoxCollider", isTrigger=True, size=[14, 4, 6], center=[0, 2, 0]),
    ], children=[
        obj("Zone", pos=(0, 0.05, 0), scale=(12, 0.1, 5), comps=[mesh("box", "Goal")]),
        obj("PostL", pos=(-7, 2.5, 0), scale=(0.5, 5, 0.5), comps=[mesh("cylinder", "GoalPost")]),
        obj("PostR", pos=(7, 2.5, 0), scale=(0.5, 5, 0.5), comps=[mesh("cylinder", "GoalPost")]),
        obj("Banner", pos=(0, 5, 0), scale=(14.5, 0.9, 0.3), comps=[mesh("box", "Goal")]),
    ])


def prefab_road_piece():
    return obj("RoadPiece", comps=[mesh("box", "Road")])


def prefab_road_marking():
    return obj("RoadMarking", comps=[mesh("box", "RoadMarking")])


def prefab_barrier():
    return obj("Barrier", comps=[mesh("box", "Barrier"),
                                 comp("BoxCollider", size=[1, 1, 1])])


def prefab_tree():
    return obj("Tree", children=[
        obj("Trunk", pos=(0, 1.2, 0), scale=(0.45, 2.4, 0.45), comps=[mesh("cylinder", "TreeTrunk")]),
        obj("Crown", pos=(0, 3.3, 0), scale=(2.6, 2.6, 2.6), comps=[mesh("sphere", "TreeLeaves")]),
    ])


def prefab_building():
    return obj("Building", children=[
        obj("Block", pos=(0, 4, 0), scale=(8, 8, 8), comps=[mesh("box", "BuildingCream")]),
        obj("Roof", pos=(0, 8.2, 0), scale=(8.4, 0.4, 8.4), comps=[mesh("box", "Roof")]),
        obj("WindowsFront", pos=(0, 4.5, -4.02), scale=(6, 4.5, 0.05),
            comps=[mesh("box", "Window")]),
        obj("Door", pos=(0, 1.1, -4.03), scale=(1.4, 2.2, 0.05), comps=[mesh("box", "Roof")]),
    ])


def prefab_street_light():
    return obj("StreetLight", children=[
        obj("Pole", pos=(0, 2.5, 0), scale=(0.18, 5, 0.18), comps=[mesh("cylinder", "LampPost")]),
        obj("Arm", pos=(0, 5, 0.7), scale=(0.12, 0.12, 1.5), comps=[mesh("box", "LampPost")]),
        obj("Lamp", pos=(0, 4.85, 1.4), scale=(0.5, 0.25, 0.5), comps=[mesh("sphere", "LampGlow")]),
    ])


def prefab_ramp():
    """A jump ramp: 8 m wide, rising 1.6 m over 10 m along +z."""
    return obj("Ramp", comps=[mesh("ramp", "RampSurface"),
                              comp("RampCollider", size=[1, 1, 1])],
               scale=(8, 1.6, 10))


def prefab_spinner():
    """A spinning obstacle beside the road: a post with a long bar that sweeps the verge."""
    return obj("Spinner", children=[
        obj("Post", pos=(0, 1.0, 0), scale=(0.6, 2.0, 0.6), comps=[mesh("cylinder", "Concrete")]),
        obj("Bar", pos=(0, 1.2, 0), comps=[
            comp("RigidBody", isKinematic=True, useGravity=False, mass=500),
            comp("moveObstacle", speed=90)],
            children=[obj("Blade", scale=(5, 0.5, 0.6), comps=[
                mesh("box", "Obstacle"), comp("BoxCollider", size=[1, 1, 1])])]),
    ])


def prefab_waypoint():
    return obj("Waypoint", comps=[mesh("sphere", "Waypoint")], scale=(0.6, 0.6, 0.6))


def prefab_level_button():
    """A level button of the menu's level lists: its number, a lock shown until the level is
    open, and two highlight frames for the chosen level."""
    return obj("LevelButton", comps=[
        rect(size=(150, 110)), comp("Image", color=[0.14, 0.42, 0.82, 1]), comp("Button"),
    ], children=[
        image("Highlight", rect(size=(166, 126)), [1, 0.85, 0.2, 0.9], active=False),
        image("Highlight2", rect(anchor=(0.5, 0), pos=(0, -6), size=(120, 8)), [1, 1, 1, 1],
              active=False),
        label("Number", "1", FULL, size=44),
        image("Lock", rect(size=(150, 110)), [0.05, 0.06, 0.1, 0.75], sprite="LockIcon"),
    ])


def prefab_hold_control():
    """An on-screen pedal or steering arrow of the levels: a button that holds an input axis
    while the finger stays on it. Instances set the place, the colour, the axis and the label."""
    return obj("HoldControl", comps=[
        rect(size=(110, 110)), comp("Image", color=[0.3, 0.33, 0.4, 0.85]), comp("Button"),
        comp("HoldAxis", axis="Vertical", value=1),
    ], children=[label("Label", "", FULL, size=30)])


def prefabs():
    return {
        "CarVisual": prefab_car_visual(),
        "PoliceCar": prefab_police_car(),
        "Coin": prefab_coin(),
        "Goal": prefab_goal(),
        "RoadPiece": prefab_road_piece(),
        "RoadMarking": prefab_road_marking(),
        "Barrier": prefab_barrier(),
        "Tree": prefab_tree(),
        "Building": prefab_building(),
        "StreetLight": prefab_street_light(),
        "Ramp": prefab_ramp(),
        "Spinner": prefab_spinner(),
        "Waypoint": prefab_waypoint(),
        "LevelButton": prefab_level_button(),
        "HoldControl": prefab_hold_control(),
    }


# ----------------------------------------------------------------------------- the class check


class Registry:
    """The component classes the engine knows, read from the sources: QV_COMPONENT(T) registers
    T, and T::bind() names its fields and operations (`.inherit<Base>()` pulls in the base's)."""

    BASES = {"Collider": ({"isTrigger", "center"}, set())}  # bound in a header template

    def __init__(self, root):
        self.registered = set()
        self.binds = {}
        self.inherits = {}
        for path in list((root / "engine").rglob("*.cpp")) + list((root / "game").rglob("*.cpp")):
            text = path.read_text()
            self.registered |= set(re.findall(r"QV_COMPONENT\((\w+)\)", text))
            aliases = dict(re.findall(r"using\s+(\w+)\s*=\s*(?:[\w:]+::)?(\w+)\s*;", text))
            for m in re.finditer(r"void\s+(\w+)::bind\([^)]*\)\s*\{", text):
                cls = aliases.get(m.group(1), m.group(1))
                body = text[m.end():text.find("\n}", m.end())]
                fields = set(re.findall(r"\.field\(\s*\"(\w+)\"", body))
                ops = set(re.findall(r"(?:\.|\bb\.)op\(\s*\"(\w+)\"", body))
                self.binds[cls] = (fields, ops)
                self.inherits[cls] = re.findall(r"inherit<(?:[\w:]+::)?(\w+)>", body)
        self.missing = set()

    def known(self, cls):
        return cls in self.registered

    def members(self, cls):
        fields, ops = set(), set()
        base = self.binds.get(cls) or self.BASES.get(cls) or (set(), set())
        fields |= base[0]
        ops |= base[1]
        for parent in self.inherits.get(cls, []):
            f, o = self.members(parent)
            fields |= f
            ops |= o
        return fields, ops


def is_binding(d):
    return isinstance(d, dict) and "op" in d and "component" in d


def prune_and_check(node, reg, where, errors):
    """Leaves out components and bindings of classes not registered yet, and reports unknown
    fields and operations of the registered ones."""
    if isinstance(node, list):
        kept = []
        for item in node:
            if is_binding(item) and item["component"] != "GameObject" and \
                    not reg.known(item["component"]):
                reg.missing.add(item["component"])
                continue
            kept.append(prune_and_check(item, reg, where, errors))
        return kept
    if not isinstance(node, dict):
        return node
    if is_binding(node) and node["component"] != "GameObject":
        _, ops = reg.members(node["component"])
        if node["op"] not in ops:
            errors.append(f"{where}: {node['component']} has no operation {node['op']}")
    if "components" in node:
        comps = []
        for c in node["components"]:
            t = c["type"]
            if not reg.known(t):
                reg.missing.add(t)
                continue
            fields, _ = reg.members(t)
            for k in c:
                if k not in ("type", "enabled") and k not in fields:
                    errors.append(f"{where}: object {node.get('name')}: {t} has no field {k}")
            comps.append(c)
        node["components"] = comps
    for k, v in list(node.items()):
        if k != "components":
            node[k] = prune_and_check(v, reg, where, errors)
        else:
            node[k] = [prune_and_check(c, reg, where, errors) for c in v]
    return node


# ----------------------------------------------------------------------------- Consent, Splash


def ui_camera(background=(0.1, 0.13, 0.2, 1)):
    return obj("MainCamera", pos=(0, 3, -10), comps=[comp("Camera", background=list(background))])


def scene_consent():
    """The first scene: the long-lived services object, which outlives every scene of the run,
    and the consent prompt, which goes on to "Splash"."""
    services = obj("Services", comps=[
        comp("Adsmanager"),
        comp("RemoteConfigManager"),
        comp("FirebaseInitializer"),
        comp("Ads_Init"),
        comp("AppOpen"),
        comp("NotificationHandler"),
    ])
    canvas = obj("Canvas", comps=[FULL], children=[
        image("Backdrop", FULL, [0.06, 0.09, 0.16, 1]),
        label("ConsentTitle", "QUORVANE", rect(pos=(0, 90), size=(900, 120)), size=72, color=GOLD),
        label("ConsentNote", "Checking your privacy choices...", rect(pos=(0, -40), size=(900, 60)),
              size=30),
    ])
    return {"objects": [ui_camera(), services, obj("GDPR", comps=[comp("GDPRScript")]), canvas]}


def scene_splash():
    """The splash: the logo for 5 seconds, then the loading view with its rectangle ad, and the
    main menu (build index 2) at 10 seconds."""
    canvas = obj("Canvas", comps=[FULL], children=[
        image("Backdrop", FULL, [0.06, 0.09, 0.16, 1]),
        obj("FastLogo", active=False, comps=[FULL], children=[
            image("LogoPicture", rect(pos=(0, 60), size=(300, 300)), [1, 1, 1, 1], sprite="Logo"),
            label("LogoTitle", "QUORVANE", rect(pos=(0, -150), size=(900, 110)), size=80,
                  color=GOLD),
            label("LogoTagline", "Police Car Driving", rect(pos=(0, -230), size=(900, 60)),
                  size=34),
        ]),
        obj("Loading", active=False, comps=[FULL], children=[
            label("LoadingTitle", "Loading...", rect(pos=(-200, 40), size=(600, 80)), size=48),
            image("LoadingBar", rect(pos=(-200, -40), size=(600, 28)), [0.15, 0.15, 0.18, 0.9],
                  children=[image("LoadingFill", rect(stretch=((0, 0), (1, 1)), size=(-8, -8)),
                                  [0.2, 0.85, 0.35, 1])]),
            button("TipsButton", "Driving tips", [], rect(pos=(-200, -140), size=(300, 70)),
                   extra=[comp("Loading", Loading_Panel="TipsPanel")]),
        ]),
        panel("TipsPanel", [
            label("TipsText", "Follow the yellow arrow to the green goal.\n"
                              "Coins pay 10 each. Arrows or WASD drive, Space brakes.",
                  rect(size=(1000, 200)), size=30),
        ], r=rect(anchor=(0.5, 0), pos=(0, 150), size=(1100, 220), pivot=(0.5, 0))),
    ])
    splash = obj("Splash", comps=[
        comp("SplashSceneManager", SceneIndex=BUILD.index("MainMenu"), FastLogo="FastLogo",
             Loading="Loading")])
    return {"objects": [ui_camera(), splash, canvas]}


# ----------------------------------------------------------------------------- level geometry


def trace_path(segments, step=4.0):
    """Walks a route from the origin, heading +z: ("S", length) runs straight, ("C", degrees,
    radius) turns, right for positive degrees. Returns samples (x, z, heading) about `step`
    metres apart, and the pieces [(kind, x, z, heading, length)] the road is built from."""
    x, z, h = 0.0, 0.0, 0.0
    samples = [(x, z, h)]
    pieces = []
    for seg in segments:
        if seg[0] == "S":
            length = seg[1]
            n = max(1, int(math.ceil(length / step)))
            sx, sz = x, z
            for i in range(1, n + 1):
                d = length * i / n
                samples.append((sx + d * math.sin(math.radians(h)),
                                sz + d * math.cos(math.radians(h)), h))
            mx = sx + length / 2 * math.sin(math.radians(h))
            mz = sz + length / 2 * math.cos(math.radians(h))
            pieces.append(("S", mx, mz, h, length))
            x, z = samples[-1][0], samples[-1][1]
        else:
            _, degrees, radius = seg
            arc = abs(math.radians(degrees)) * radius
            n = max(2, int(math.ceil(arc / step)))
            sign = 1 if degrees > 0 else -1
            # the centre of the turn lies to the right (or left) of the car
            rx, rz = math.cos(math.radians(h)), -math.sin(math.radians(h))
            cx, cz = x + sign * radius * rx, z + sign * radius * rz
            for i in range(1, n + 1):
                hh = h + degrees * i / n
                a = math.radians(hh)
                px = cx - sign * radius * math.cos(a)
                pz = cz + sign * radius * math.sin(a)
                prev = samples[-1]
                pieces.append(("C", (prev[0] + px) / 2, (prev[1] + pz) / 2, h + degrees * (i - 0.5) / n,
                               arc / n))
                samples.append((px, pz, hh))
            x, z, h = samples[-1][0], samples[-1][1], h + degrees
    return samples, pieces


def offset(x, z, h, side, forward=0.0):
    """A point `side` metres to the right of (x, z) facing heading h, `forward` ahead."""
    a = math.radians(h)
    return (x + side * math.cos(a) + forward * math.sin(a),
            z - side * math.sin(a) + forward * math.cos(a))


def near_road(px, pz, samples, clearance):
    return any((px - sx) ** 2 + (pz - sz) ** 2 < clearance ** 2 for sx, sz, _ in samples)


def look_rotation(frm, to):
    dx, dy, dz = (to[i] - frm[i] for i in range(3))
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = math.degrees(math.atan2(-dy, math.hypot(dx, dz)))
    return (pitch, yaw, 0)


# ----------------------------------------------------------------------------- level content

# The levels of each mode, positions 1 to 8 (position 0 holds the empty placeholder). A route is
# a list of segments for trace_path; the extras name what a level adds to its road:
#   timer=SECONDS   a level timer (CountDown) with that limit
#   switch=True     a car switch point half-way, with a second car that finishes the level
#   cutscene=True   the opening cut-scene, the aeroplane fly-over and the caravan drop
#   spray=True      the paint-spray booth (animation events for its sound)
#   ramps=[Z...]    jump ramps at those distances along a straight route
#   spinners=[Z...] spinning obstacles on both verges at those distances
#   windmills=True  turning windmills in the fields
LEVELS = {
    1: [  # country police cars: the town's outskirts
        dict(route=[("S", 150)]),
        dict(route=[("S", 60), ("C", 30, 90), ("S", 80)], windmills=True),
        dict(route=[("S", 210)], timer=60),
        dict(route=[("S", 70), ("C", -30, 90), ("S", 70)]),
        dict(route=[("S", 190)], cutscene=True),
        dict(route=[("S", 90), ("C", 25, 100), ("S", 70)], timer=75, windmills=True),
        dict(route=[("S", 60), ("C", -20, 110), ("C", 20, 110), ("S", 60)]),
        dict(route=[("S", 250)], timer=70),
    ],
    2: [  # career: police cars through town
        dict(route=[("S", 160)]),
        dict(route=[("S", 70), ("C", 30, 90), ("S", 70)], spray=True),
        dict(route=[("S", 220)], timer=60),
        dict(route=[("S", 210)], switch=True, width=18),
        dict(route=[("S", 80), ("C", -30, 90), ("S", 70)]),
        dict(route=[("S", 100), ("C", 25, 100), ("S", 80)], timer=80),
        dict(route=[("S", 70), ("C", 20, 110), ("C", -20, 110), ("S", 70)], windmills=True),
        dict(route=[("S", 260)], timer=70),
    ],
    3: [  # stunts: ramps and spinning blades
        dict(route=[("S", 170)], ramps=[60]),
        dict(route=[("S", 190)], ramps=[70], spinners=[120]),
        dict(route=[("S", 230)], ramps=[60, 150], timer=60),
        dict(route=[("S", 210)], ramps=[90], spinners=[40, 150]),
        dict(route=[("S", 240)], ramps=[60, 160], spinners=[110]),
        dict(route=[("S", 230)], ramps=[80], spinners=[40, 130, 180], timer=70),
        dict(route=[("S", 260)], ramps=[60, 130, 200]),
        dict(route=[("S", 280)], ramps=[70, 180], spinners=[120, 230], timer=80),
    ],
}

ROAD_WIDTH = 12.0


def road_objects(samples, pieces, width, rng_seed):
    """The road, its centre dashes, the barriers on both sides, an end wall past the goal, and
    the town beside it (trees, street lights, houses), kept clear of the road."""
    import random
    rng = random.Random(rng_seed)
    half = width / 2
    road, marks, barriers, town = [], [], [], []
    for i, (kind, x, z, h, length) in enumerate(pieces):
        road.append(inst("RoadPiece", f"Road{i}", pos=(x, 0.02, z), rot=(0, h, 0),
                         scale=(width, 0.04, length + (0.6 if kind == "C" else 0.0))))
        chunks = max(1, int(math.ceil(length / 20)))
        for c in range(chunks):
            fwd = -length / 2 + length * (c + 0.5) / chunks
            piece_len = length / chunks + (0.8 if kind == "C" else 0.05)
            for side, tag in ((-half - 0.4, "L"), (half + 0.4, "R")):
                bx, bz = offset(x, z, h, side, fwd)
                barriers.append(inst("Barrier", f"Barrier{tag}{i}_{c}", pos=(bx, 0.5, bz),
                                     rot=(0, h, 0), scale=(0.6, 1.0, piece_len)))
        if kind == "S":
            dashes = int(length // 9)
            for d in range(dashes):
                mx, mz = offset(x, z, h, 0, -length / 2 + 4.5 + d * 9)
                marks.append(inst("RoadMarking", f"Dash{i}_{d}", pos=(mx, 0.045, mz),
                                  rot=(0, h, 0), scale=(0.25, 0.02, 3)))
    # behind the start and past the goal
    sx, sz, sh = samples[0]
    bx, bz = offset(sx, sz, sh, 0, -6)
    barriers.append(inst("Barrier", "BarrierStart", pos=(bx, 0.5, bz), rot=(0, sh, 0),
                         scale=(width + 1.4, 1.0, 0.6)))
    ex, ez, eh = samples[-1]
    wx, wz = offset(ex, ez, eh, 0, 16)
    barriers.append(inst("Barrier", "BarrierEnd", pos=(wx, 0.75, wz), rot=(0, eh, 0),
                         scale=(width + 1.4, 1.5, 0.8)))
    rx, rz = offset(ex, ez, eh, 0, 8)
    road.append(inst("RoadPiece", "RoadRunOff", pos=(rx, 0.02, rz), rot=(0, eh, 0),
                     scale=(width, 0.04, 16)))
    # the town
    n = 0
    for i, (x, z, h) in enumerate(samples[1:], 1):
        if i % 5 == 0:
            for side in (-1, 1):
                px, pz = offset(x, z, h, side * (half + 4))
                if near_road(px, pz, samples, half + 2.5):
                    continue
                if (i // 5) % 2:
                    town.append(inst("StreetLight", f"StreetLight{n}", pos=(px, 0, pz),
                                     rot=(0, h + (90 if side < 0 else -90), 0)))
                else:
                    s = rng.uniform(0.8, 1.3)
                    town.append(inst("Tree", f"Tree{n}", pos=(px, 0, pz), scale=(s, s, s)))
                n += 1
        if i % 7 == 3:
            for side in (-1, 1):
                px, pz = offset(x, z, h, side * (half + 16 + rng.uniform(0, 6)))
                if near_road(px, pz, samples, half + 10):
                    continue
                material = rng.choice(["BuildingCream", "BuildingBrick", "BuildingBlue",
                                       "BuildingGrey", "BuildingMint"])
                tall = rng.uniform(0.8, 1.6)
                town.append(inst("Building", f"House{n}", pos=(px, 0, pz),
                                 rot=(0, h + (90 if side > 0 else -90), 0), scale=(1, tall, 1),
                                 overrides={"Block": {"components": [
                                     {"type": "MeshRenderer", "material": material}]}}))
                n += 1
        if i % 9 == 6:
            for side in (-1, 1):
                px, pz = offset(x, z, h, side * (half + 9 + rng.uniform(0, 3)))
                if near_road(px, pz, samples, half + 6):
                    continue
                s = rng.uniform(0.9, 1.5)
                town.append(inst("Tree", f"Tree{n}", pos=(px, 0, pz), scale=(s, s, s),
                                 overrides={"Crown": {"components": [
                                     {"type": "MeshRenderer", "material": "TreeLeavesLight"}]}}))
                n += 1
    return [obj("Road", children=road + marks), obj("Barriers", children=barriers),
            obj("Town", children=town)]


def coins_along(samples, every=3, start=5, end_margin=6):
    coins = []
    usable = samples[start:len(samples) - end_margin]
    for i, (x, z, h) in enumerate(usable[::every]):
        coins.append(inst("Coin", f"Coin{i}", pos=(x, 0.8, z), rot=(0, h, 0)))
    return obj("Coins", children=coins)


def route_objects(samples):
    """Way points every 24 m for the trail manager, and the trail itself."""
    picks = samples[::6]
    if picks[-1] != samples[-1]:
        picks.append(samples[-1])
    wps = [inst("Waypoint", f"WP{i}", pos=(x, 0.3, z)) for i, (x, z, _) in enumerate(picks)]
    trail = obj("Trail", comps=[
        comp("LineRenderer", width=0.6, color=[0.2, 0.9, 1, 0.8],
             positions=[[round(x, 2), 0.15, round(z, 2)] for x, z, _ in picks]),
        comp("TrailManager", Trail=".", PlayerNavigationHead="../PlayerCar/NavigationHead",
             Points=[f"../Route/WP{i}" for i in range(len(picks))]),
    ])
    return [obj("Route", children=wps), trail]


def windmill(name, pos):
    return obj(name, pos=pos, children=[
        obj("Tower", pos=(0, 4, 0), scale=(1, 8, 1), comps=[mesh("cylinder", "BuildingCream")]),
        obj("Hub", pos=(0, 8, -0.7), rot=(0, 0, 0), comps=[comp("RotateObject", speed=1.5)],
            children=[obj(f"Blade{k}", rot=(0, 0, 90 * k), children=[
                obj("Sail", pos=(0, 2.4, 0), scale=(0.7, 4.6, 0.1), comps=[mesh("box", "Fan")])])
                for k in range(4)]),
    ])


def cutscene_objects(samples):
    """Country level 5: a four-shot opening, an aeroplane that flies over when the car passes
    the fly-over trigger and drops a caravan beside the road, and the caravan's camp."""
    start_car = (0, 1, 0)
    shots = []
    for i, p in enumerate([(-10, 4, 14), (9, 3, -9), (0, 14, -22)], 1):
        shots.append(obj(f"Shot{i}", active=False, pos=p, rot=look_rotation(p, start_car),
                         comps=[comp("Camera", depth=5, fieldOfView=55)]))
    go_sign = obj("GoSign", active=False, pos=(0, 6, 30), children=[
        obj("Board", scale=(8, 2.5, 0.2), comps=[mesh("box", "Goal")]),
    ])
    cut = obj("CutScene", comps=[comp("CutSceneManager", objects=[
        "./Shot1", "./Shot2", "./Shot3", "./GoSign"], delayTime=2.0)],
        children=shots + [go_sign])
    site_z = 120
    site_x = -ROAD_WIDTH / 2 - 9
    plane_start = (0, 28, -30)
    plane = obj("Aeroplane", pos=plane_start, comps=[
        comp("AudioSource", clip="aeroplane", loop=True, playOnAwake=True, volume=0),
        comp("Animator", clips=[{
            "name": "Flyover", "whenTrue": "Fly", "length": 6,
            "positionKeys": [[0, 0, 0, 0], [3, site_x, -6, site_z + 30], [6, 2 * site_x, 0, 320]],
            "events": [
                {"time": 0, **call("../PlaneTrigger", "AnimationsController", "PlaneSoundS")},
                {"time": 0.5, **call("../PlaneTrigger", "AnimationsController", "LvL6St")},
                {"time": 2.6, **call("../PlaneTrigger", "AnimationsController",
                                     "AnimationCompleted")},
                {"time": 3.5, **call("../PlaneTrigger", "AnimationsController", "LvL6Et")},
                {"time": 5.8, **call("../PlaneTrigger", "AnimationsController", "PlaneSoundE")},
            ]}]),
    ], children=[
        obj("Fuselage", scale=(1.6, 1.6, 9), comps=[mesh("cylinder", "Plane")], rot=(90, 0, 0)),
        obj("Wings", scale=(12, 0.25, 2), comps=[mesh("box", "Plane")]),
        obj("Tail", pos=(0, 1, -4), scale=(4, 0.2, 1.2), comps=[mesh("box", "Plane")]),
    ])
    trigger = obj("PlaneTrigger", pos=(0, 2, 40), comps=[
        comp("BoxCollider", isTrigger=True, size=[ROAD_WIDTH, 4, 3]),
        comp("AnimationsController", Anim="../Aeroplane", Parameter="Fly",
             ActivateObjects=["../Caravan"], DeactivateObject=["../PlaneSign"],
             GamePlaySound="GameplaySound", AirPlaneSound="../Aeroplane",
             Controls="ControllerPanel", Obj_Button="../PlaneSign", ObjBtn="../SkipSign"),
    ])
    signs = [
        obj("PlaneSign", pos=(ROAD_WIDTH / 2 + 3, 2.5, 36), children=[
            obj("Board", scale=(3, 1.6, 0.15), comps=[mesh("box", "Arrow")]),
            obj("Leg", pos=(0, -1.5, 0), scale=(0.15, 1.6, 0.15),
                comps=[mesh("cylinder", "LampPost")])]),
        obj("SkipSign", pos=(-ROAD_WIDTH / 2 - 3, 2.5, 20),
            children=[obj("Board", scale=(3, 1.6, 0.15), comps=[mesh("box", "Obstacle")])]),
    ]
    caravan = obj("Caravan", tag="Caravan", active=False, pos=(site_x, 7, site_z), comps=[
        comp("RigidBody", mass=900),
        comp("BoxCollider", size=[2.4, 2.4, 5], center=[0, 1.2, 0]),
    ], children=[
        obj("Shell", pos=(0, 1.3, 0), scale=(2.4, 2.2, 5), comps=[mesh("box", "Caravan")]),
        obj("CaravanWindow", pos=(1.21, 1.6, 0.5), scale=(0.02, 0.6, 1.4),
            comps=[mesh("box", "Window")]),
        obj("WheelL", pos=(-1.2, 0.35, 0), scale=(0.7, 0.7, 0.7), comps=[mesh("wheel", "Tyre")]),
        obj("WheelR", pos=(1.2, 0.35, 0), scale=(0.7, 0.7, 0.7), comps=[mesh("wheel", "Tyre")]),
    ])
    cam_pos = (site_x + 14, 6, site_z - 16)
    site = obj("CaravanSite", pos=(site_x, 1.0, site_z), comps=[
        comp("BoxCollider", isTrigger=True, size=[8, 2, 10]),
        comp("Object_Activate_Deactivate", ActivateObjects=["../CaravanCamp"],
             DeactivateObject=["../CaravanCamera", "../DustCloud"], Particle="../DustCloud",
             CameraAct="../CaravanCamera", CameraActTwo="../CutScene/Shot3"),
    ], children=[obj("Pad", pos=(0, -0.95, 0), scale=(8, 0.05, 10),
                     comps=[mesh("box", "Sidewalk")])])
    dust = obj("DustCloud", active=False, pos=(site_x, 0.5, site_z), comps=[
        comp("ParticleSystem", rate=80, speed=3, size=0.6, color=[0.8, 0.72, 0.6, 0.7],
             duration=1.5)])
    cam = obj("CaravanCamera", active=False, pos=cam_pos,
              rot=look_rotation(cam_pos, (site_x, 1, site_z)),
              comps=[comp("Camera", depth=3, fieldOfView=50)])
    camp = obj("CaravanCamp", active=False, pos=(site_x - 5, 0, site_z), children=[
        obj("Tent", pos=(0, 1, 0), rot=(0, 45, 0), scale=(2.5, 2, 2.5), comps=[mesh("box", "Tent")]),
        obj("Campfire", pos=(2.5, 0.3, 3), comps=[
            comp("ParticleSystem", rate=40, speed=1.5, size=0.4, color=[1, 0.55, 0.1, 0.9])]),
    ])
    return [cut, plane, trigger] + signs + [caravan, site, dust, cam, camp]


def spray_booth(samples):
    x, z, h = samples[len(samples) // 3]
    px, pz = offset(x, z, h, ROAD_WIDTH / 2 + 7)
    return obj("SprayBooth", pos=(px, 0, pz), rot=(0, h, 0), comps=[
        comp("AudioSource", clip="spray", loop=True, playOnAwake=True, volume=0),
        comp("AnimationControlsHandler", gameplay_sound="GameplaySound",
             spray_sound="../SprayBooth", control_panel="ControllerPanel"),
        comp("Animator", clips=[{
            "name": "Spraying", "autoPlay": True, "loop": True, "length": 4,
            "events": [
                {"time": 0.5, **call(".", "AnimationControlsHandler", "Spray_Sound_Start")},
                {"time": 0.5, **show("./Spray", True)},
                {"time": 2.5, **call(".", "AnimationControlsHandler", "Spray_Sound_End")},
                {"time": 2.5, **show("./Spray", False)},
            ]}]),
    ], children=[
        obj("Booth", pos=(0, 2.5, 0), scale=(6, 5, 8), comps=[mesh("box", "BuildingGrey")]),
        obj("BoothSign", pos=(-3.05, 4, 0), scale=(0.05, 1, 5), comps=[mesh("box", "LiveryNyanCat")]),
        obj("Spray", active=False, pos=(-3.3, 1.5, 0), comps=[
            comp("ParticleSystem", rate=70, speed=4, size=0.3, color=[0.4, 0.7, 1, 0.8],
                 duration=1)]),
    ])


def stunt_props(layout, samples, total):
    out = []
    half = ROAD_WIDTH / 2
    for i, z in enumerate(layout.get("ramps", [])):
        out.append(inst("Ramp", f"Ramp{i}", pos=(0, 0.8, z)))
    for i, z in enumerate(layout.get("spinners", [])):
        for side, tag in ((-1, "L"), (1, "R")):
            out.append(inst("Spinner", f"Spinner{tag}{i}", pos=(side * (half - 0.5), 0, z),
                            overrides={"Bar": {"components": [
                                {"type": "moveObstacle", "speed": 90 * side}]}}))
    out.append(obj("FinishParticles", pos=(0, 1.5, total - 12), comps=[
        comp("BoxCollider", isTrigger=True, size=[ROAD_WIDTH, 3, 2]),
        comp("ParticleController", FirstParticle="./Smoke", SecondParticle="./Fireworks"),
    ], children=[
        obj("Smoke", pos=(half - 1, 0, 0), comps=[
            comp("ParticleSystem", rate=20, speed=1, size=0.8, color=[0.7, 0.7, 0.75, 0.6])]),
        obj("Fireworks", active=False, pos=(0, 4, 12), comps=[
            comp("ParticleSystem", rate=120, speed=7, size=0.35, color=[1, 0.8, 0.2, 1],
                 duration=2)]),
    ]))
    return out


def level_object(mode, n, layout):
    """One level object: its car at the spawn, road, barriers, town, coins, goal with the mode's
    completion trigger, route and trail, and the extras of the level's layout."""
    m = MODES[mode]
    name = f"{m['prefix']}{n}"
    width = layout.get("width", ROAD_WIDTH)
    samples, pieces = trace_path(layout["route"])
    total = sum(s[1] for s in layout["route"] if s[0] == "S")
    ex, ez, eh = samples[-1]
    kids = [obj("CarSpawn", pos=(0, 0.45, 0)),
            inst("PoliceCar", "PlayerCar", pos=(0, 0.45, 0))]
    kids += road_objects(samples, pieces, width, rng_seed=mode * 100 + n)
    kids.append(coins_along(samples))
    finisher = "../PlayerCar"
    goal_active = True
    if layout.get("switch"):
        switch_z = 80
        car2_z = switch_z + 30
        kids += [
            obj("SecondCarSpawn", pos=(4.5, 0.45, car2_z)),
            inst("PoliceCar", "SecondCar", pos=(4.5, 0.45, car2_z),
                 comps=[comp("CarController", enabled=False),
                        comp("CarResetFix", spawnPoint="../SecondCarSpawn")]),
            obj("SwitchPoint", pos=(0, 1.5, switch_z), comps=[
                comp("BoxCollider", isTrigger=True, size=[width, 3, 4]),
                comp("CarSwitch", Car="../SecondCar", FinishTrigger="../Goal"),
            ], children=[obj("Marker", pos=(0, -1.45, 0), scale=(width, 0.05, 4),
                             comps=[mesh("box", "Waypoint")])]),
        ]
        finisher = "../SecondCar"
        goal_active = False
    kids.append(inst("Goal", "Goal", pos=(ex, 0, ez), rot=(0, eh, 0), active=goal_active,
                     comps=[comp(m["trigger"], YouWinPanel="YouWinPanel", MainPanel="MainPanel",
                                 carController=finisher)]))
    kids += route_objects(samples)
    if layout.get("timer"):
        kids.append(obj("LevelTimer", comps=[comp(
            "CountDown", starttingTime=float(layout["timer"]), countDownText="TimerText",
            gameoverPanel="gameoverPanel", timeAudio="timeAudio")]))
    if layout.get("cutscene"):
        kids += cutscene_objects(samples)
    if layout.get("spray"):
        kids.append(spray_booth(samples))
    if layout.get("windmills"):
        for i, (x, z, h) in enumerate(samples[8::14]):
            px, pz = offset(x, z, h, -(width / 2 + 30))
            kids.append(windmill(f"Windmill{i}", (px, 0, pz)))
    if mode == 3:
        kids += stunt_props(layout, samples, total)
    return obj(name, children=kids, active=False)


def level_cars(mode):
    """Paths of every drivable car of a mode's levels, in level order."""
    m = MODES[mode]
    cars = []
    for n, layout in enumerate(LEVELS[mode], 1):
        cars.append(f"Levels/{m['prefix']}{n}/PlayerCar")
        if layout.get("switch"):
            cars.append(f"Levels/{m['prefix']}{n}/SecondCar")
    return cars


# ----------------------------------------------------------------------------- level scenes


def gm(op, arg=None):
    return call("GameManager", "GameManager", op, arg)


def click():
    return gm("clickSound", "click")


def hold_control(name, text, anchor, pos, dims, axis, value, color, text_size=30):
    """A pedal or steering arrow of the driving controls, held rather than tapped."""
    return inst("HoldControl", name, comps=[
        rect(anchor=anchor, pos=pos, size=dims), comp("Image", color=list(color)),
        comp("HoldAxis", axis=axis, value=value),
    ], overrides={"Label": {"components": [{"type": "Text", "text": text,
                                            "fontSize": text_size}]}})


def level_hud(mode, cars):
    """The level screens: HUD, driving controls, objective, pause with settings, confirmation,
    loading, game over, win and completion panels, and the screen transition."""
    m = MODES[mode]
    red = (0.85, 0.22, 0.2, 1)
    green = (0.2, 0.7, 0.35, 1)
    grey = (0.3, 0.33, 0.4, 1)
    siren_calls = [call(c, "PoliceSirenSound", "ToggleSiren") for c in cars]
    reset_calls = [call(c, "CarResetFix", "ResetCar") for c in cars]
    objective = {
        1: "Patrol the country road and reach the green goal. Follow the yellow arrow.",
        2: "Drive your police car through town to the green goal. Coins pay 10 each.",
        3: "Hit the ramps, dodge the spinning blades and reach the green goal.",
    }[mode]
    hud_top = obj("HUDTop", active=False, comps=[rect(stretch=((0, 1), (1, 1)), size=(0, 90),
                                                      pivot=(0.5, 1))], children=[
        image("CoinIcon", rect(anchor=(0, 0.5), pos=(50, 0), size=(54, 54)), list(GOLD),
              sprite="CoinIcon"),
        label("coinText", "", rect(anchor=(0, 0.5), pos=(95, 0), size=(360, 60), pivot=(0, 0.5)),
              size=32, align="left"),
        label("TimerText", "", rect(anchor=(0.5, 0.5), pos=(0, 0), size=(520, 60)), size=34),
        button("PauseButton", "II", [click(), gm("PauseMenuFun")],
               rect(anchor=(1, 0.5), pos=(-60, 0), size=(84, 84)), color=(0.95, 0.55, 0.1, 1),
               size=40),
    ])
    controls = obj("ControllerPanel", active=False, comps=[FULL], children=[
        button("Drive", "D", [click(), gm("ReverseFunction")],
               rect(anchor=(0, 0), pos=(90, 170), size=(110, 110)), color=green, size=48),
        button("Reverse", "R", [click(), gm("DriveFunction")],
               rect(anchor=(0, 0), pos=(90, 170), size=(110, 110)), color=red, size=48,
               active=False),
        button("SirenButton", "Siren", [click()] + siren_calls,
               rect(anchor=(1, 0), pos=(-90, 165), size=(130, 90)), color=(0.2, 0.3, 0.85, 1)),
        button("ResetButton", "Reset", [click()] + reset_calls,
               rect(anchor=(1, 0), pos=(-90, 265), size=(130, 80)), color=grey),
        button("ResetAllButton", "Lift", [click(), call("CarReset", "CarReset",
                                                         "ResetCarsPosition")],
               rect(anchor=(1, 0), pos=(-90, 355), size=(130, 70)), color=grey, size=22),
        hold_control("SteerLeft", "\u25c0", (0, 0), (230, 170), (110, 110), "Horizontal", -1,
                     grey, text_size=44),
        hold_control("SteerRight", "\u25b6", (0, 0), (360, 170), (110, 110), "Horizontal", 1,
                     grey, text_size=44),
        hold_control("BrakePedal", "Brake", (1, 0), (-400, 150), (120, 110), "Brake", 1, red),
        hold_control("GasPedal", "Gas", (1, 0), (-260, 170), (120, 150), "Vertical", 1, green),
        # between the steering arrows and the brake pedal, clear of both
        label("ControlsHint", "Arrows / WASD drive, Space brakes",
              rect(anchor=(0.5, 0), pos=(-20, 110), size=(380, 40)), size=20,
              color=[1, 1, 1, 0.8]),
    ])
    objective_panel = panel("ObjectivePanel", [
        label("ObjectiveTitle", f"Level objective", rect(pos=(0, 90), size=(660, 70)), size=44,
              color=GOLD),
        label("ObjectiveText", objective, rect(pos=(0, 0), size=(660, 120)), size=30,
              extra=[comp("typewriterUI", timeBtwChars=0.03, leadingChar="_",
                          leadingCharBeforeDelay=True, delayBeforeStart=0.3)]),
        button("ObjectiveSkipButton", "Start driving", [click(), gm("ObjectivePanel", True)],
               rect(pos=(0, -110), size=(300, 80)), color=green),
    ], active=True, r=rect(pos=(-250, -40), size=(720, 330)))
    hint = label("ObjectiveHint", "Get ready...", rect(anchor=(0.5, 1), pos=(0, -60),
                                                       size=(600, 60)), size=34, color=GOLD)
    pause = panel("PauseMenu", [
        obj("BackGroundPanels", comps=[FULL], children=[
            label("PauseTitle", "Paused", rect(pos=(0, 220), size=(600, 90)), size=56),
            button("ResumeButton", "Resume", [click(), gm("ResumeMenuFun")],
                   rect(pos=(0, 110), size=(360, 80)), color=green),
            button("RestartButtonPause", "Restart", [click(), gm("Restart")],
                   rect(pos=(0, 15), size=(360, 80))),
            button("SettingsButton", "Settings", [click(), gm("Settings_GamePlay")],
                   rect(pos=(0, -80), size=(360, 80))),
            button("HomeButton", "Main menu", [click(), gm("ConfirmMainMenu")],
                   rect(pos=(0, -175), size=(360, 80))),
            button("QuitButton", "Quit", [click(), gm("QuitFunction")],
                   rect(pos=(0, -270), size=(360, 70)), color=red),
        ]),
        panel("SettingsPanels", [
            label("SettingsTitle", "Settings", rect(pos=(0, 180), size=(600, 90)), size=52),
            button("SettingsSiren", "Siren on / off", [click()] + siren_calls,
                   rect(pos=(0, 60), size=(400, 80))),
            button("SettingsReset", "Put my car back", [click()] + reset_calls,
                   rect(pos=(0, -40), size=(400, 80))),
            button("SettingsBack", "Back", [click(), gm("Settings_Back")],
                   rect(pos=(0, -160), size=(300, 80)), color=grey),
        ], r=rect(size=(800, 520))),
    ])
    confirm = panel("MainMenuConfirm", [
        label("ConfirmText", "Leave the level for the main menu?", rect(pos=(0, 60),
                                                                        size=(800, 80)), size=36),
        button("ConfirmYes", "Yes", [click(), gm("GoToMainMenu")],
               rect(pos=(-130, -60), size=(220, 80)), color=red),
        button("ConfirmNo", "No", [click(), gm("CancelMainMenu")],
               rect(pos=(130, -60), size=(220, 80)), color=green),
    ])
    loading = panel("LoadingScreen", [
        label("LoadingScreenText", "Loading...", rect(size=(600, 90)), size=52),
    ], color=(0.04, 0.07, 0.12, 1))
    gameover = panel("gameoverPanel", [
        label("GameOverTitle", "Time's up!", rect(pos=(0, 120), size=(800, 100)), size=64,
              color=[1, 0.35, 0.3, 1]),
        button("RestartButton", "Try again", [click(), gm("Restart")],
               rect(pos=(0, -20), size=(340, 90)), color=green,
               extra=[comp("DelayedButton", button=".", delay=1.5)]),
        button("GameOverHome", "Main menu", [click(), gm("GoToMainMenu")],
               rect(pos=(0, -130), size=(340, 80))),
    ])
    # the time-out sound plays from its own object, named after the timer's field
    time_audio = obj("timeAudio", comps=[comp("AudioSource", clip="timeout", volume=1)])
    win = panel("YouWinPanel", [
        label("WinTitle", "Level complete!", rect(pos=(-250, 40), size=(700, 110)), size=72,
              color=GOLD),
        label("WinStars", "* * *", rect(pos=(-250, -60), size=(600, 80)), size=60, color=GOLD),
    ], color=(0.04, 0.07, 0.12, 0.55))
    main_panel = panel("MainPanel", [
        label("CompleteTitle", "Mission accomplished", rect(pos=(0, 250), size=(900, 90)),
              size=54, color=GOLD),
        label("countDownText", "", rect(pos=(0, 170), size=(900, 60)), size=32),
        obj("StatsPanel", comps=[rect(pos=(0, 40), size=(700, 170)),
                                 comp("Stats", CarCollection="CarCollection",
                                      Challanges="Challanges", Distance="Distance",
                                      GoldCollected="GoldCollected")], children=[
            label("CarCollectionLabel", "Cars", rect(pos=(-260, 50), size=(260, 50)), size=26,
                  align="left"),
            label("CarCollection", "", rect(pos=(220, 50), size=(260, 50)), size=26),
            label("ChallangesLabel", "Challenges", rect(pos=(-260, 10), size=(260, 50)), size=26,
                  align="left"),
            label("Challanges", "", rect(pos=(220, 10), size=(260, 50)), size=26),
            label("DistanceLabel", "Distance", rect(pos=(-260, -30), size=(260, 50)), size=26,
                  align="left"),
            label("Distance", "", rect(pos=(220, -30), size=(260, 50)), size=26),
            label("GoldCollectedLabel", "Gold", rect(pos=(-260, -70), size=(260, 50)), size=26,
                  align="left"),
            label("GoldCollected", "", rect(pos=(220, -70), size=(260, 50)), size=26),
        ]),
        button("NextButton", "Next level", [click(), gm("NextLevel")],
               rect(pos=(0, -110), size=(360, 90)), color=green,
               extra=[comp("DelayedButton", button=".", delay=1.0)]),
        button("DoubleCoinsButton", "Double coins (video)", [click(), gm("Double_Coin")],
               rect(pos=(0, -210), size=(420, 80)), color=(0.85, 0.55, 0.1, 1),
               children=[image("DoubleCoinsVideo", rect(anchor=(0, 0.5), pos=(30, 0),
                                                        size=(40, 40)), [1, 1, 1, 1],
                               sprite="VideoIcon")]),
        button("ReplayButton", "Replay", [click(), gm("RestartCurrentScene")],
               rect(pos=(-230, -300), size=(260, 70))),
        button("CompleteHome", "Main menu", [click(), gm("GoToMainMenu")],
               rect(pos=(230, -300), size=(260, 70))),
    ])
    transition = obj("ScreenTransictionPanel", comps=[FULL, comp("Animator", clips=[{
        "name": "Fade", "trigger": "Transiction", "length": 1.2,
        "events": [{"time": 0, **show("./TransitionCurtain", True)},
                   {"time": 1.2, **show("./TransitionCurtain", False)}]}])],
        children=[image("TransitionCurtain", FULL, [0, 0, 0, 0.85], active=False)])
    extra = []
    if mode == 3:
        extra = [
            button("StuntTipsButton", "?", [click(), call("StuntTipsToggle",
                                                          "StuntControllerEnabler",
                                                          "ActivateObject")],
                   rect(anchor=(1, 1), pos=(-160, -45), size=(70, 70)), color=grey, size=36),
            obj("StuntTipsToggle", comps=[comp("StuntControllerEnabler",
                                               objectToActivate="StuntTips")]),
            panel("StuntTips", [
                label("StuntTipsText", "Full throttle up the ramps, keep straight in the air.",
                      rect(pos=(0, 30), size=(760, 80)), size=28),
                button("StuntTipsClose", "Got it", [click(), call(
                    "StuntTipsToggle", "StuntControllerEnabler", "DeactivateObject")],
                    rect(pos=(0, -60), size=(220, 70))),
            ], r=rect(size=(800, 220))),
        ]
    return obj("Canvas", comps=[FULL], children=[
        hud_top, hint, controls, objective_panel, pause, confirm, loading, gameover, time_audio,
        win, main_panel] + extra + [transition])


def scene_level(mode):
    m = MODES[mode]
    cars = level_cars(mode)
    # Position 0 is an empty placeholder (see content/README.md). Every level starts hidden; the
    # level manager shows the one "LevelIndex" names, so only its objects wake.
    levels = [obj(f"{m['prefix']}0", active=False)]
    levels += [level_object(mode, n, layout) for n, layout in enumerate(LEVELS[mode], 1)]
    lists = {"Levels": [], "CountryLevels": [], "StuntLevels": []}
    lists[m["list_field"]] = [f"Levels/{lv['name']}" for lv in levels]

    def parts(prefix, kinds):
        return [f"{c}/{prefix}{k}{w}" for c in cars for k in kinds for w in WHEELS]

    def plates(kind):
        return [f"{c}/Plate{kind}{end}" for c in cars for end in ("Front", "Rear")]

    manager = comp(
        "GameManager",
        carMaterialManager=cars[0], carMaterialManagerCountry=cars[0],
        BtnClick="GameManager", PauseMenu="PauseMenu", Obj_Button=["ObjectivePanel"],
        LoadingScreen="LoadingScreen", MainMenuConfirm="MainMenuConfirm",
        AnotherObjArray=["ObjectiveHint"], ThirdObjArray=["HUDTop"],
        ControllerPanel="ControllerPanel",
        gtrwheel=parts("Rim", ["GTR"]), lfawheels=parts("Rim", ["LFA"]),
        f1wheels=parts("Rim", ["F1"]),
        usanumberplate=plates("USA"), uknumberplate=plates("UK"), uaenumberplate=plates("UAE"),
        SettingsPanels="SettingsPanels", BackGroundPanels="BackGroundPanels",
        Drive="Drive", Reverse="Reverse", ScreenTransictionPanel="ScreenTransictionPanel",
        countDownText="countDownText", **lists)
    ground = obj("Ground", scale=(900, 1, 900), comps=[
        mesh("plane", "Grass"), comp("BoxCollider", size=[1, 1, 1], center=[0, -0.5, 0])])
    objects = [
        obj("Sun", rot=(50, -35, 0), comps=[comp("Light", lightType="directional",
                                                 color=[1, 0.96, 0.88, 1], intensity=0.95)]),
        ground,
        obj("GameManager", comps=[manager, comp("AudioSource", clip="click", volume=0.8)]),
        obj("CarReset", comps=[comp("CarReset", carTransforms=cars, resetHeight=3.0)]),
        obj("GameplaySound", comps=[comp("AudioSource", clip="engine", loop=True,
                                         playOnAwake=True, volume=1)]),
        obj("Levels", children=levels),
        level_hud(mode, cars),
    ]
    return {"objects": objects}


# ----------------------------------------------------------------------------- MainMenu
# The menu controller is the object "MenuManager". Mode buttons: career is open from the start;
# the country mode (modeButton, "ModeUnlocked") and the stunt mode (modeButton2, "ModeUnlocked2")
# are locked behind one rewarded video each.
#
# Unlock slots: 1 UAE livery, 2 UK, 3 Brazil, 4 Italy, 5 Spain, 6 LFA rims, 7 F1 rims,
# 8 USA livery, 9 UAE plates, 10 UK plates. A slot's first lock object is the padlock on its
# picker button, the second the buy button on its unlock panel.

SLOTS = [  # (slot op, lock icon object, buy button object, price label)
    ("CheckCoinsAndDisableObject", "UAELock", "UAEBuyButton", 3000),
    ("CheckCoinsAndDisableObject1", "UKLock", "UKBuyButton", 1000),
    ("CheckCoinsAndDisableObject2", "BrazilLock", "BrazilBuyButton", 5000),
    ("CheckCoinsAndDisableObject3", "ItalyLock", "ItalyBuyButton", 5000),
    ("CheckCoinsAndDisableObject4", "SpainLock", "SpainBuyButton", 5000),
    ("CheckCoinsAndDisableObject5", "LFALock", "LFABuyButton", 500),
    ("CheckCoinsAndDisableObject6", "F1Lock", "F1BuyButton", 1000),
    ("CheckCoinsAndDisableObject7", "USALIVERYLock", "USALIVERYBuyButton", 2000),
    ("CheckCoinsAndDisableObject8", "UAEPlateLock", "UAEPlateBuyButton", 500),
    ("CheckCoinsAndDisableObject9", "UKPlateLock", "UKPlateBuyButton", 1000),
]
LOCK_FIELDS = [("objectToDisable", "objectToDisable2")] + [
    (f"objectToDisable{2 * i + 1}", f"objectToDisable{2 * i + 2}") for i in range(1, 10)]

# (livery, menu preview, setter of CarMaterialManagerCountry, panel command, panel-hiding op,
#  panel object, slot index, countdown k)
LIVERIES = [
    ("USA", "SetUSAMaterial", "SetCanadaMaterial", "USAALL", None, None, None, None),
    ("UAE", "SetUAEMaterial", "SetUAEMaterial", "UAE", "HideAllPanels3", "UAE", 0, 1),
    ("UK", "SetUKMaterial", "SetUKMaterial", "UK", "HideAllPanels2", "UK", 1, 2),
    ("Brazil", "SetBrazilMaterial", "SetBrazilMaterial", "Brazil", "HideAllPanels1", "Brazil", 2, 3),
    ("Italy", "SetItalyMaterial", "SetItalyMaterial", "ITALY", "HideAllPanels5", "Italy", 3, 4),
    ("Spain", "SetSpainMaterial", "SetSpainMaterial", "SPAIN", "HideAllPanels4", "Spain", 4, 5),
    ("NyanCat", "SetNyanMaterial", "SetNyanCatMaterial", "USAALL", None, None, None, None),
    ("USALIVERY", "SetUSALiveryMaterial", "SetUSALivery", "USALIVERY", "HideAllPanels7",
     "USALIVERY", 7, 6),
]
COUNTDOWN_PANELS = ["rewarded_Int_Panel"] + [f"rewarded_Int_Panel{k}" for k in range(1, 6)]
COUNTDOWN_LABELS = ["reverseCountDown"] + [f"reverserCountDown{k}" for k in range(1, 6)]


def mm(op, arg=None):
    return call("MenuManager", "MainMenuHandler", op, arg)


def cmd(command):
    return mm("ButtonFunction", command)


def mclick():
    return mm("clickSound", "click")


BLUE = (0.16, 0.45, 0.85, 1)
GREEN = (0.2, 0.7, 0.35, 1)
RED = (0.85, 0.22, 0.2, 1)
ORANGE = (0.92, 0.55, 0.12, 1)
GREY = (0.3, 0.33, 0.4, 1)


def back_button(name, calls, pos=(-560, 300)):
    return button(name, "Back", [mclick()] + calls, rect(pos=pos, size=(140, 64)), color=GREY)


def menu_showroom():
    """The 3D part of the menu: the showroom with the garage car on its turntable, the two model
    cars of the colour-set switch, and the menu's four cameras."""
    car = inst("CarVisual", "GarageCar", pos=(0, 0.36, 0), rot=(0, 0, 0), comps=[
        comp("WheelsSwap", gtrwheel=[f"./RimGTR{w}" for w in WHEELS],
             lfawheels=[f"./RimLFA{w}" for w in WHEELS], f1wheels=[f"./RimF1{w}" for w in WHEELS]),
        comp("NumberPlatesSwap", usanumberplate=["./PlateUSAFront", "./PlateUSARear"],
             uknumberplate=["./PlateUKFront", "./PlateUKRear"],
             uaenumberplate=["./PlateUAEFront", "./PlateUAERear"]),
    ], children=[
        obj("StickerStar", active=False, pos=(0, 0.57, -1.2), scale=(0.8, 0.02, 0.8),
            comps=[mesh("box", "CountryBadge")]),
        obj("StickerFlame", active=False, pos=(0, 0.56, 1.6), scale=(1.4, 0.02, 0.7),
            comps=[mesh("box", "LiverySpain")]),
    ])

    def model(name, material, x, active):
        return obj(name, active=active, pos=(x, 1.1, 4), scale=(0.25, 0.25, 0.25),
                   comps=[comp("CarTouchControl", wobbleSpeed=1.2, wobbleAmount=0.4)],
                   children=[obj("ModelBody", pos=(0, 0.25, 0), scale=(1.9, 0.6, 4.3),
                                 comps=[mesh("box", material)])])

    def cam(name, pos, target, depth, active=True):
        return obj(name, active=active, pos=pos, rot=look_rotation(pos, target),
                   comps=[comp("Camera", depth=depth, fieldOfView=50,
                               background=[0.12, 0.14, 0.2, 1])])

    return [
        obj("Sun", rot=(45, 30, 0), comps=[comp("Light", lightType="directional",
                                                color=[1, 0.97, 0.9, 1], intensity=0.9)]),
        obj("ShowroomFloor", scale=(40, 1, 40), comps=[mesh("plane", "ShowroomFloor")]),
        obj("ShowroomBackWall", pos=(0, 5, 12), scale=(40, 10, 0.5),
            comps=[mesh("box", "ShowroomWall")]),
        obj("Spotlight", pos=(0, 7, -2), rot=(70, 0, 0), comps=[comp(
            "Light", lightType="spot", color=[1, 0.95, 0.85, 1], intensity=2, range=20,
            spotAngle=60)]),
        obj("Turntable", comps=[comp("CameraTouchControl", rotationSpeed=0.5)], children=[
            obj("TurntableDisc", pos=(0, 0.05, 0), scale=(7, 0.1, 7),
                comps=[mesh("cylinder", "Turntable")]),
            car,
        ]),
        model("ModelCarBlue", "CarBlue", -5, True),
        model("ModelCarBlack", "CarBlack", 5, False),
        obj("Plinths", children=[
            obj("PlinthL", pos=(-5, 0.45, 4), scale=(1.6, 0.9, 1.6), comps=[mesh("box", "Concrete")]),
            obj("PlinthR", pos=(5, 0.45, 4), scale=(1.6, 0.9, 1.6), comps=[mesh("box", "Concrete")]),
        ]),
        cam("MainMenuCamera", (5.5, 2.6, -7.5), (0, 0.6, 0), 0),
        cam("CustomizationCamera", (3.2, 0.8, 2.6), (0.8, 0.36, 1.35), 1, active=False),
        cam("NumberPlateCamera", (0, 1.0, -4.2), (0, 0.45, -2.1), 2, active=False),
        cam("CloseUpCamera", (2.2, 1.4, -3.2), (0, 0.7, 0), 3, active=False),
        obj("ShowcaseRig", comps=[comp("VFXCameraController", camera="CloseUpCamera",
                                       basePivot="ShowcaseNear", farPivot="ShowcaseFar")],
            children=[obj("ShowcaseNear", pos=(2.2, 1.4, -3.2)),
                      obj("ShowcaseFar", pos=(4.4, 2.2, -6.4))]),
        obj("MenuMusic", comps=[comp("AudioSource", clip="music", loop=True, playOnAwake=True,
                                     volume=0.6)]),
        obj("ButtonClickSound", comps=[comp("AudioSource", clip="click", volume=0.9)]),
        obj("CarColourSets", comps=[comp("CarmaterialController", blueCars=["ModelCarBlue"],
                                         blackCars=["ModelCarBlack"])]),
        obj("DailyReward", comps=[comp("DailyRewardHandler", rewardText="coinText",
                                       brazilSkin="BrazilLock", Rim1="LFALock",
                                       Numberplate1="UAEPlateLock")]),
    ]


def menu_intro_panels():
    return [
        panel("MainMenuLoading", [
            label("IntroTitle", "QUORVANE", rect(pos=(0, 80), size=(900, 120)), size=80,
                  color=GOLD),
            label("IntroLoading", "Loading...", rect(pos=(0, -40), size=(600, 60)), size=36),
        ], active=True, color=(0.05, 0.08, 0.14, 1)),
        panel("Taptoplay", [
            label("TapTitle", "QUORVANE", rect(pos=(0, 120), size=(900, 120)), size=80,
                  color=GOLD),
            label("TapTagline", "Police cars, country roads and stunts",
                  rect(pos=(0, 30), size=(900, 60)), size=32,
                  extra=[comp("typewriterUI", timeBtwChars=0.04)]),
            button("TapToPlayButton", "Tap to play", [mclick(), cmd("Main")],
                   rect(pos=(0, -120), size=(380, 100)), color=GREEN, size=36),
        ], color=(0.05, 0.08, 0.14, 0.6)),
    ]


def menu_main_panel():
    return [
        panel("mainmenu", [
            label("MenuTitle", "QUORVANE", rect(anchor=(0, 1), pos=(260, -70), size=(460, 90)),
                  size=56, color=GOLD),
            button("PlayButton", "Play", [mclick(), cmd("modeselection")],
                   rect(anchor=(0, 0.5), pos=(200, 150), size=(300, 80)), color=GREEN, size=38),
            button("GarageButton", "Garage", [mclick(), mm("CoinAddition"), cmd("Garage")],
                   rect(anchor=(0, 0.5), pos=(200, 70), size=(300, 64))),
            button("SettingsMenuButton", "Settings", [mclick(), cmd("option")],
                   rect(anchor=(0, 0.5), pos=(200, -2), size=(300, 64))),
            button("RateUsButton", "Rate us", [mclick(), cmd("RateUs")],
                   rect(anchor=(0, 0.5), pos=(200, -74), size=(300, 64))),
            button("MoreGamesButton", "More games", [mclick(), mm("Moregames")],
                   rect(anchor=(0, 0.5), pos=(200, -146), size=(300, 64))),
            button("ExitButton", "Exit", [mclick(), cmd("exit")],
                   rect(anchor=(0, 0.5), pos=(200, -216), size=(300, 58)), color=RED),
            button("CalendarButton", "Daily reward",
                   [mclick(), call("DailyReward", "DailyRewardHandler", "ShowCalender")],
                   rect(anchor=(1, 0.5), pos=(-170, 100), size=(260, 80)), color=ORANGE,
                   children=[image("CalendarIcon", rect(anchor=(0, 0.5), pos=(22, 0),
                                                        size=(30, 30)), WHITE,
                                   sprite="CalendarIcon")]),
            button("FreeCoinsButton", "+500 coins (video)", [mclick(), mm("WatchVideoCions")],
                   rect(anchor=(1, 0.5), pos=(-170, 0), size=(260, 80)), color=ORANGE,
                   size=22),
            button("DoubleCoinsMenuButton", "Double coins (video)",
                   [mclick(), mm("DoubleYourCoins")],
                   rect(anchor=(1, 0.5), pos=(-170, -100), size=(260, 80)), color=ORANGE,
                   size=22),
            button("TitleButton", "Title", [mclick(), cmd("Taptoplay")],
                   rect(anchor=(1, 0), pos=(-110, 135), size=(160, 60)), color=GREY),
            button("CarCloseUpButton", "Look closer",
                   [mclick(), call("CloseUpCameraSwitch", "CameraController", "OnCarClicked"),
                    show("CloseUpBack")],
                   rect(anchor=(0.5, 0), pos=(80, 135), size=(220, 60)), color=GREY),
        ], color=(0, 0, 0, 0)),
        obj("CloseUpCameraSwitch", comps=[comp("CameraController", mainMenuPanel="mainmenu",
                                               newCamera="CloseUpCamera")]),
        # The way out of the close-up view: shown only while the close-up camera is, so it
        # never sits over the menu's title or the garage.
        button("CloseUpBack", "Back", [mclick(), call("CloseUpCameraSwitch", "CameraController",
                                                      "OnBackButtonClicked"),
                                       show("CloseUpBack", False)],
               rect(anchor=(0, 1), pos=(100, -60), size=(140, 60)), color=GREY, active=False),
        obj("TouchControl", active=False, comps=[rect(anchor=(0.5, 0), pos=(80, 200),
                                                      size=(420, 40))],
            children=[label("TouchHint", "Drag to turn the car", FULL, size=22,
                            color=[1, 1, 1, 0.7])]),
        panel("rateUsPanelRemote", [
            label("RateRemoteText", "Enjoying Quorvane?", rect(pos=(0, 20), size=(300, 40)),
                  size=22),
            button("RateRemoteButton", "Rate us", [mclick(), cmd("RateUs")],
                   rect(pos=(0, -25), size=(160, 44)), size=20),
        ], active=False, r=rect(anchor=(1, 1), pos=(-170, -140), size=(320, 100))),
        obj("CoinBar", comps=[rect(anchor=(0.5, 1), pos=(0, -45), size=(360, 64))], children=[
            image("CoinBarBack", FULL, [0, 0, 0, 0.5]),
            image("CoinBarIcon", rect(anchor=(0, 0.5), pos=(36, 0), size=(44, 44)), list(GOLD),
                  sprite="CoinIcon"),
            label("coinText", "Coins: 0", rect(pos=(20, 0), size=(280, 56)), size=30),
        ]),
    ]


def mode_tile(name, title, x, on_click, marker, locked_badge=None, badge_calls=()):
    kids = [
        label(f"{name}Title", title, rect(pos=(0, -80), size=(300, 50)), size=30),
        image(marker, rect(size=(300, 220)), [1, 0.85, 0.2, 0.35], active=False),
        image(f"{marker}2", rect(anchor=(1, 1), pos=(-24, -24), size=(40, 40)), WHITE,
              sprite="CheckIcon", active=False),
    ]
    if locked_badge:
        kids.append(button(locked_badge, "Unlock (video)", list(badge_calls),
                           rect(pos=(0, 20), size=(240, 70)), color=(0.85, 0.2, 0.2, 0.95),
                           size=22, children=[image(f"{locked_badge}Icon",
                                                    rect(anchor=(0, 0.5), pos=(24, 0),
                                                         size=(36, 36)), WHITE,
                                                    sprite="VideoIcon")]))
    return button(name, "", [mclick()] + on_click, rect(pos=(x, 20), size=(300, 220)),
                  color=(0.12, 0.3, 0.55, 1), children=kids)


def menu_mode_and_levels():
    country_set, career_set, stunt_set = [], [], []

    def level_panel(name, mode, title, highlight_op, back_calls):
        m = MODES[mode]
        buttons = []
        for i in range(LEVELS_PER_MODE):
            col, row = i % 4, i // 4
            b = inst("LevelButton", f"{m['prefix']}Button{i + 1}",
                     pos=None, comps=[
                         rect(pos=(-270 + 180 * col, 80 - 150 * row), size=(150, 110)),
                         comp("Button", interactable=(i == 0), onClick=[
                             mclick(), mm(highlight_op, i), mm(m["load_op"], i + 1)])],
                     overrides={"Number": {"components": [{"type": "Text", "text": str(i + 1)}]}})
            buttons.append(b)
        return panel(name, [
            label(f"{name}Title", title, rect(pos=(0, 280), size=(900, 80)), size=46, color=GOLD),
            obj(f"{name}Grid", comps=[rect(size=(800, 400))], children=buttons),
            back_button(f"{name}Back", back_calls),
        ])

    mode_selection = panel("ModeSelection", [
        label("ModeSelectionTitle", "Choose a mode", rect(pos=(0, 280), size=(900, 80)), size=46,
              color=GOLD),
        mode_tile("CareerModeButton", "Career", -340,
                  [cmd("SelectState"), cmd("careermode")], "SelectState"),
        mode_tile("CountryModeButton", "Country police", 0,
                  [cmd("SelectStateCountry"), cmd("careermode2")], "SelectStateCountry",
                  locked_badge="CountryVideoBadge",
                  badge_calls=[mclick(), mm("WatchVideoMode"), mm("UpdateButtonStates")]),
        mode_tile("StuntModeButton", "Stunts", 340,
                  [cmd("SelectStateStunt"), cmd("stuntmode")], "SelectStateStunt",
                  locked_badge="StuntVideoBadge",
                  badge_calls=[mclick(), mm("WatchVideoMode1"), mm("UpdateButtonStates1")]),
        back_button("ModeSelectionBack", [mm("WatchVideoMode_Data", False),
                                          mm("WatchVideoMode_Data1", False), cmd("Main")]),
    ])
    car_selection = panel("CarSelection", [
        label("CarSelectionTitle", "Career: your police car", rect(pos=(0, 280), size=(900, 80)),
              size=46, color=GOLD),
        button("CareerNextButton", "Choose level", [mclick(), cmd("CarSelection")],
               rect(anchor=(0.5, 0), pos=(160, 80), size=(300, 80)), color=GREEN),
        button("CareerCustomizeButton", "Customize", [mclick(), cmd("GarageMain")],
               rect(anchor=(0.5, 0), pos=(-160, 80), size=(300, 80))),
        back_button("CarSelectionBack", [mm("HideCareerPanel"), cmd("modeselection")]),
    ], color=(0, 0, 0, 0.25))
    car_selection_country = panel("carSelectionCountry", [
        label("CountryCarTitle", "Country: your police car", rect(pos=(0, 280), size=(900, 80)),
              size=46, color=GOLD),
        button("CountryNextButton", "Choose level", [mclick(), cmd("CarSelectionCountry")],
               rect(anchor=(0.5, 0), pos=(0, 80), size=(300, 80)), color=GREEN),
        back_button("CountryCarBack", [mm("HideCountryPanel"), cmd("modeselection")]),
    ], color=(0, 0, 0, 0.25))
    panels = [
        mode_selection, car_selection, car_selection_country,
        level_panel("levelselectionmenu", 2, "Career levels", "OnLevelButtonClick",
                    [cmd("careermode")]),
        level_panel("levelselectionCountry", 1, "Country police levels",
                    "OnLevelButtonClickCountry", [cmd("careermode2")]),
        level_panel("StuntMode", 3, "Stunt levels", "OnLevelButtonClickStunt",
                    [mm("HideStuntPanel"), cmd("modeselection")]),
        panel("Loading", [
            label("LevelLoadingText", "Loading the level...", rect(pos=(-200, 20), size=(600, 80)),
                  size=44),
            image("LevelLoadingBar", rect(pos=(-200, -60), size=(600, 24)), [0.2, 0.85, 0.35, 1]),
        ], color=(0.05, 0.08, 0.14, 1)),
        panel("TapToPlayPanel", [
            label("ReadyText", "Ready!", rect(pos=(0, 60), size=(800, 90)), size=60, color=GOLD),
            button("StartButton", "Start", [mclick(), mm("Hideallpanels")],
                   rect(pos=(0, -60), size=(320, 100)), color=GREEN, size=40),
        ], color=(0.05, 0.08, 0.14, 0.85)),
    ]
    return panels


def unlock_panel(livery, slot, k, close_calls):
    op, lock, buy, price = SLOTS[slot]
    return panel(livery, [
        label(f"{livery}PanelTitle", f"{livery} livery is locked".replace("USALIVERY", "USA"),
              rect(pos=(0, 70), size=(560, 50)), size=30, color=GOLD),
        button(buy, f"Buy for {price}", [mclick(), mm(op)], rect(pos=(-130, -10), size=(220, 70)),
               color=GREEN),
        panel(COUNTDOWN_PANELS[k - 1], [
            label(f"{livery}AdNote", "Free with an ad in", rect(pos=(0, 18), size=(220, 30)),
                  size=18),
            label(COUNTDOWN_LABELS[k - 1], "3", rect(pos=(0, -16), size=(220, 40)), size=34,
                  color=GOLD),
        ], r=rect(pos=(130, -10), size=(220, 80)), color=(0.6, 0.15, 0.15, 0.9)),
        button(f"{livery}PanelClose", "Close", [mclick()] + close_calls,
               rect(pos=(0, -85), size=(160, 50)), color=GREY, size=22),
    ], r=rect(anchor=(0.5, 0), pos=(0, 250), size=(600, 220), pivot=(0.5, 0)))


def item_panel(name, slot, title, close_calls):
    op, lock, buy, price = SLOTS[slot]
    return panel(name, [
        label(f"{name}Title", title, rect(pos=(0, 40), size=(460, 50)), size=28, color=GOLD),
        button(buy, f"Buy for {price}", [mclick(), mm(op)], rect(pos=(-90, -30), size=(200, 64)),
               color=GREEN),
        button(f"{name}Close", "Close", [mclick()] + close_calls,
               rect(pos=(110, -30), size=(150, 56)), color=GREY, size=22),
    ], r=rect(anchor=(0.5, 0), pos=(0, 250), size=(500, 160), pivot=(0.5, 0)))


def picker(name, text, calls, x, y, lock=None, color=BLUE):
    kids = []
    if lock:
        kids.append(image(lock, rect(anchor=(1, 1), pos=(-16, -16), size=(30, 30)),
                          [0.05, 0.05, 0.08, 0.9], sprite="LockIcon"))
    return button(name, text, [mclick()] + calls, rect(anchor=(0, 0), pos=(x, y), size=(150, 60)),
                  color=color, size=20, children=kids)


def menu_garage():
    cmmc = "GarageCar"
    livery_buttons = []
    for i, (livery, preview, setter, command, hide_op, panel_obj, slot, k) in enumerate(LIVERIES):
        calls = [mm(preview), call(cmmc, "CarMaterialManagerCountry", setter)]
        if hide_op:
            calls.append(mm(hide_op))
        calls.append(cmd(command))
        lock = SLOTS[slot][1] if slot is not None else None
        label_text = {"USALIVERY": "USA camo", "USA": "Canada"}.get(livery, livery)
        livery_buttons.append(picker(f"Livery{livery}Button", label_text, calls,
                                     100 + 160 * (i % 4), 170 - 70 * (i // 4), lock=lock))
    skins = obj("SkinsGroup", active=False, comps=[FULL], children=livery_buttons + [
        picker("PaintBlueButton", "Blue paint",
               [call(cmmc, "CarMaterialManager", "SetBlueMaterials"),
                call("CarColourSets", "CarmaterialController", "OnBlueButtonClick")], 100, 250),
        picker("PaintBlackButton", "Black paint",
               [call(cmmc, "CarMaterialManager", "SetBlackMaterials"),
                call("CarColourSets", "CarmaterialController", "OnBlackButtonClick")], 260, 250,
               color=(0.15, 0.15, 0.18, 1)),
        picker("ResetLookButton", "Reset look", [mm("ExtraSkinDisable"), mm("DefaultSkinEnable"),
                                                 call(cmmc, "CarMaterialManagerCountry",
                                                      "SetCanadaMaterial"), mm("SetUSAMaterial")],
               420, 250, color=GREY),
    ])
    rims = obj("RimsGroup", active=False, comps=[FULL], children=[
        picker("RimGTRButton", "GTR rims", [mm("MainMenuRims", 0),
                                            call(cmmc, "WheelsSwap", "TyreSelectionButton", 0),
                                            cmd("VALL")], 100, 170),
        picker("RimLFAButton", "LFA rims", [mm("MainMenuRims", 1),
                                            call(cmmc, "WheelsSwap", "TyreSelectionButton", 1),
                                            cmd("V2")], 260, 170, lock="LFALock"),
        picker("RimF1Button", "F1 rims", [mm("MainMenuRims", 2),
                                          call(cmmc, "WheelsSwap", "TyreSelectionButton", 2),
                                          cmd("V1")], 420, 170, lock="F1Lock"),
    ])
    plates = obj("PlatesGroup", active=False, comps=[FULL], children=[
        picker("PlateUSAButton", "USA plates", [mm("MainMenuPlates", 0),
                                                call(cmmc, "NumberPlatesSwap", "NumberPlateSwap",
                                                     "USA"), cmd("DISABLEALLPLATES")], 100, 170),
        picker("PlateUAEButton", "UAE plates", [mm("MainMenuPlates", 1),
                                                call(cmmc, "NumberPlatesSwap", "NumberPlateSwap",
                                                     "UAE"), cmd("UKPLATE")], 260, 170,
               lock="UAEPlateLock"),
        picker("PlateUKButton", "UK plates", [mm("MainMenuPlates", 2),
                                              call(cmmc, "NumberPlatesSwap", "NumberPlateSwap",
                                                   "UK"), cmd("UAEPLATE")], 420, 170,
               lock="UKPlateLock"),
    ])
    stickers = obj("StickersGroup", active=False, comps=[FULL], children=[
        picker("StickerStarButton", "Star", [show("Turntable/GarageCar/StickerStar"),
                                             show("Turntable/GarageCar/PoliceDecal", False)], 100, 170),
        picker("StickerFlameButton", "Flames", [show("Turntable/GarageCar/StickerFlame"),
                                                show("Turntable/GarageCar/PoliceDecal", False)], 260, 170),
        picker("NoFlagsButton", "No flags", [mm("FlagDisable")], 420, 170, color=GREY),
    ])
    livery_close = [mm("stopCoroutine"), mm("HideAllPanels6"), cmd("USAALL")]
    usa_close = [mm("stopCoroutine"), mm("HideAllPanels7"), cmd("USALIVERYALL")]
    panels = [unlock_panel(l[5], l[6], l[7], usa_close if l[0] == "USALIVERY" else livery_close)
              for l in LIVERIES if l[5]]
    panels += [
        item_panel("V1", 5, "LFA rims are locked", [mm("HideAllPanelsWheels1"), cmd("VALL")]),
        item_panel("V2", 6, "F1 rims are locked", [mm("HideAllPanelsWheels2"), cmd("VALL")]),
        item_panel("UAEPLATE", 8, "UAE plates are locked", [mm("UAEPLATEDISABLE"),
                                                           cmd("DISABLEALLPLATES")]),
        item_panel("UKPLATE", 9, "UK plates are locked", [mm("UKPLATEDISABLE"),
                                                         cmd("DISABLEALLPLATES")]),
    ]
    tabs = [
        button("SkinsTab", "Skins", [mclick(), cmd("Skins")],
               rect(anchor=(0, 1), pos=(120, -140), size=(170, 64))),
        button("RimsTab", "Rims", [mclick(), cmd("Rims")],
               rect(anchor=(0, 1), pos=(300, -140), size=(170, 64))),
        button("NumberPlateTab", "Plates", [mclick(), cmd("NumberPlate")],
               rect(anchor=(0, 1), pos=(480, -140), size=(170, 64))),
        button("StickersTab", "Stickers", [mclick(), cmd("Stickers")],
               rect(anchor=(0, 1), pos=(660, -140), size=(170, 64))),
        button("CloseAddOnsButton", "x", [mclick(), mm("HideAllAdOnsPanel")],
               rect(anchor=(0, 1), pos=(790, -140), size=(64, 64)), color=GREY),
    ]
    # Drive is the garage's own button: inside the panel it goes with the garage, and the
    # handler's show and hide of it (hidden under an unlock panel) act within the garage only.
    drive = button("DriveButton", "Drive", [mclick(), mm("SaveUnlockedItems"),
                                            cmd("modeselection")],
                   rect(anchor=(1, 0), pos=(-130, 135), size=(200, 80)), color=GREEN, size=34)
    return panel("CustomizationPanel", [
        label("GarageTitle", "Garage", rect(anchor=(0, 1), pos=(350, -60), size=(300, 70)),
              size=48, color=GOLD, align="left"),
        label("coinText2", "Coins: 0", rect(anchor=(1, 1), pos=(-180, -60), size=(320, 60)),
              size=30),
        back_button("GarageBack", [mm("stopCoroutine"), cmd("Main")], pos=(-560, 300)),
        button("RestoreButton", "Restore", [mclick(), mm("LoadUnlockedItems")],
               rect(anchor=(1, 0), pos=(-330, 135), size=(160, 60)), color=GREY, size=22),
    ] + tabs + [skins, rims, plates, stickers] + panels + [drive], color=(0, 0, 0, 0))


def menu_dialogs():
    settings = panel("optionmenu", [
        label("OptionTitle", "Settings", rect(pos=(0, 280), size=(600, 80)), size=50,
              color=GOLD),
        button("GraphicsTab", "Graphics", [mclick(), call("SettingsPages", "PanelManager",
                                                          "SwitchPanel", 0)],
               rect(pos=(-110, 200), size=(200, 60))),
        button("SoundTab", "Sound", [mclick(), call("SettingsPages", "PanelManager",
                                                    "SwitchPanel", 1)],
               rect(pos=(110, 200), size=(200, 60))),
        obj("SettingsPages", comps=[rect(size=(900, 300)),
                                    comp("PanelManager", panels=["./SettingsGraphics",
                                                                 "./SettingsSound"],
                                         transitionSpeed=0.25, transitionCurve="PanelEase")],
            children=[
                obj("SettingsGraphics", comps=[FULL], children=[
                    button(f"Quality{q}", q, [mclick(), mm("SettingsPanel", i + 1),
                                              mm("QualitySetting", i)],
                           rect(pos=(-220 + 220 * i, 40), size=(200, 80)),
                           children=[image(f"QualityMark{q}", rect(anchor=(1, 1), pos=(-16, -16),
                                                                   size=(30, 30)), WHITE,
                                           sprite="CheckIcon", active=False)])
                    for i, q in enumerate(["Low", "Medium", "High"])]),
                obj("SettingsSound", comps=[FULL], children=[
                    button("MusicOnButton", "Music on", [mclick(), mm("OnMusic")],
                           rect(pos=(-120, 40), size=(200, 80)), color=GREEN),
                    button("MusicOffButton", "Music off", [mclick(), mm("OffMusic")],
                           rect(pos=(120, 40), size=(200, 80)), color=RED),
                ]),
            ]),
        button("SettingsRateButton", "Rate us", [mclick(), mm("RateusPanel")],
               rect(pos=(-220, -200), size=(200, 70))),
        button("SettingsMoreGames", "More games", [mclick(), mm("Moregames")],
               rect(pos=(0, -200), size=(200, 70))),
        button("ReplayIntroButton", "Intro", [mclick(), cmd("MainMenuLoading")],
               rect(pos=(220, -200), size=(200, 70)), color=GREY),
        back_button("OptionBack", [cmd("Main")]),
    ])
    exitmenu = panel("exitmenu", [
        label("ExitText", "Leave Quorvane?", rect(pos=(0, 80), size=(800, 80)), size=46),
        button("ExitYes", "Quit", [mclick(), mm("QuitGame")], rect(pos=(-140, -40), size=(240, 80)),
               color=RED),
        button("ExitNo", "Stay", [mclick(), mm("BackButtonToMainMenu"), cmd("Main")],
               rect(pos=(140, -40), size=(240, 80)), color=GREEN),
    ])
    rate = panel("RateUs", [
        label("RateText", "Do you like Quorvane? Give us five stars!",
              rect(pos=(0, 80), size=(900, 80)), size=40),
        button("RateNowButton", "Rate now", [mclick(), mm("RateusPanel")],
               rect(pos=(-140, -40), size=(240, 80)), color=GREEN),
        button("RateLaterButton", "Later", [mclick(), mm("IncreaseCustomEvent"), cmd("Main")],
               rect(pos=(140, -40), size=(240, 80)), color=GREY),
    ])
    notice = panel("NotEnoughCoins", [
        label("NotEnoughText", "Not enough coins!", rect(pos=(0, 20), size=(500, 50)), size=32),
        label("countdownText", "", rect(pos=(0, -30), size=(200, 50)), size=30, color=GOLD),
    ], r=rect(pos=(0, 0), size=(520, 140)), color=(0.6, 0.1, 0.1, 0.92))
    return [settings, exitmenu, rate, notice]


def scene_main_menu():
    showroom = menu_showroom()
    canvas = obj("Canvas", comps=[FULL], children=(
        menu_main_panel() + menu_mode_and_levels() + [menu_garage()] + menu_dialogs() +
        menu_intro_panels()))

    def level_set(mode):
        m = MODES[mode]
        panel_name = {1: "levelselectionCountry", 2: "levelselectionmenu", 3: "StuntMode"}[mode]
        base = [f"Canvas/{panel_name}/{panel_name}Grid/{m['prefix']}Button{i + 1}"
                for i in range(LEVELS_PER_MODE)]
        return base, [b + "/Lock" for b in base], [b + "/Highlight" for b in base], \
            [b + "/Highlight2" for b in base]

    b1, l1, h1, g1 = level_set(1)
    b2, l2, h2, g2 = level_set(2)
    b3, l3, h3, g3 = level_set(3)
    car = "Turntable/GarageCar"
    handler = comp(
        "MainMenuHandler",
        Taptoplay="Taptoplay", MainMenuLoading="MainMenuLoading", mainmenu="mainmenu",
        CustomizationPanel="CustomizationPanel", CarSelection="CarSelection",
        carSelectionCountry="carSelectionCountry", optionmenu="optionmenu", exitmenu="exitmenu",
        levelselectionmenu="levelselectionmenu", levelselectionCountry="levelselectionCountry",
        ModeSelection="ModeSelection", StuntMode="StuntMode", Loading="Loading", RateUs="RateUs",
        TouchControl="TouchControl",
        SelectState="SelectState", SelectState2="SelectState2",
        SelectStateCountry="SelectStateCountry", SelectStateCountry2="SelectStateCountry2",
        SelectStateStunt="SelectStateStunt", SelectStateStunt2="SelectStateStunt2",
        rateUsPanelRemote="rateUsPanelRemote", CustomizationCamera="CustomizationCamera",
        MainMenuCamera="MainMenuCamera", NumberPlateCamera="NumberPlateCamera",
        Extras=["CoinBar"], coinText="coinText", coinText2="coinText2",
        buttons=b1, buttons2=b2, buttons3=b3, LockImages=l1, LockImages2=l2, LockImages3=l3,
        levelSelectImages=h2, levelSelectImages2=g2,
        levelSelectImagesCountry=h1, levelSelectImagesCountry2=g1,
        levelSelectImagesStunt=h3, levelSelectImagesStunt2=g3,
        TapToPlayPanel="TapToPlayPanel", StartButton="StartButton",
        UAE="UAE", UK="UK", Brazil="Brazil", Italy="Italy", Spain="Spain", USALIVERY="USALIVERY",
        DriveButton="DriveButton",
        DefaultSkinsEnable=[f"{car}/PoliceDecal"],
        ExtrasItemDisable=[f"{car}/StickerStar", f"{car}/StickerFlame"],
        Skins=["SkinsGroup"], Rims=["RimsGroup"], NumberPlate=["PlatesGroup"],
        Stickers=["StickersGroup"],
        V1="V1", V2="V2", UAEPLATE="UAEPLATE", UKPLATE="UKPLATE",
        NotEnoughCoins="NotEnoughCoins", countdownText="countdownText",
        modeButton="CountryModeButton", modeButton2="StuntModeButton",
        rewardedImage="CountryVideoBadge", rewardedImage2="StuntVideoBadge",
        settingsPanels=["QualityMarkLow", "QualityMarkMedium", "QualityMarkHigh"],
        BtnClick="ButtonClickSound", Settingsound="MenuMusic",
        cars=[f"{car}/Livery"],
        USAMaterials=["LiveryCanada"], UAEMaterials=["LiveryUAE"], UKMaterials=["LiveryUK"],
        BrazilMaterial=["LiveryBrazil"], ItalyMaterial=["LiveryItaly"],
        SpainMaterial=["LiverySpain"], NiyanCatMaterial=["LiveryNyanCat"],
        USALiveryMaterial=["LiveryUSA"],
        UsaFlag=[f"{car}/Flags/FlagUSA{i}" for i in (1, 2, 3)],
        UaeFlag=[f"{car}/Flags/FlagUAE{i}" for i in (1, 2, 3)],
        UkFlag=[f"{car}/Flags/FlagUK{i}" for i in (1, 2, 3)],
        BrazilFlag=[f"{car}/Flags/FlagBrazil{i}" for i in (1, 2)],
        ItalyFlag=[f"{car}/Flags/FlagItaly{i}" for i in (1, 2)],
        SpainFlag=[f"{car}/Flags/FlagSpain{i}" for i in (1, 2)],
        Nyanflag=[f"{car}/Flags/FlagNyan{i}" for i in (1, 2)],
        CamoFlag=[f"{car}/Flags/FlagCamo{i}" for i in (1, 2)],
        GTRRIMS=[f"{car}/RimGTR{w}" for w in WHEELS], LFARIMS=[f"{car}/RimLFA{w}" for w in WHEELS],
        F1RIMS=[f"{car}/RimF1{w}" for w in WHEELS],
        USANUMBERPLATE=[f"{car}/PlateUSAFront", f"{car}/PlateUSARear"],
        UAENUMBERPLATE=[f"{car}/PlateUAEFront", f"{car}/PlateUAERear"],
        UKNUMBERPLATE=[f"{car}/PlateUKFront", f"{car}/PlateUKRear"],
        rewarded_Int_Panel="rewarded_Int_Panel", reverseCountDown="reverseCountDown",
        **{COUNTDOWN_PANELS[k]: COUNTDOWN_PANELS[k] for k in range(1, 6)},
        **{COUNTDOWN_LABELS[k]: COUNTDOWN_LABELS[k] for k in range(1, 6)})
    for (op, lock, buy, price), (f1, f2) in zip(SLOTS, LOCK_FIELDS):
        handler[f1] = lock
        handler[f2] = buy
    return {"objects": showroom + [obj("MenuManager", comps=[handler]), canvas]}


# ----------------------------------------------------------------------------- play scripts

# Distance covered from rest at full throttle, seconds to metres, measured with the car
# controller; straight drives take the time to reach their goal from it.
FULL_THROTTLE = [(0, 0), (1, 2.96), (2, 11.74), (3, 26.3), (4, 46.57), (5, 72.47), (6, 103.89),
                 (7, 140.71), (8, 182.77), (9, 228.51), (10, 278), (11, 330)]


def seconds_to_cover(metres):
    for (t0, d0), (t1, d1) in zip(FULL_THROTTLE, FULL_THROTTLE[1:]):
        if d1 >= metres:
            return t0 + (t1 - t0) * (metres - d0) / (d1 - d0)
    return FULL_THROTTLE[-1][0]


MENU_ROUTE = {  # mode: (prefs that open it, the taps from the main menu to its level list)
    1: (["pref int ModeUnlocked 1", "pref int levelsUnlocked1 8"],
        [("CountryModeButton", "carSelectionCountry"), ("CountryNextButton",
                                                        "levelselectionCountry")]),
    2: (["pref int levelsUnlocked2 8"],
        [("CareerModeButton", "CarSelection"), ("CareerNextButton", "levelselectionmenu")]),
    3: (["pref int ModeUnlocked2 1", "pref int levelsUnlocked3 8"],
        [("StuntModeButton", "StuntMode")]),
}


def startup_lines():
    return [
        "# consent, splash and the menu's intro",
        "wait 1.5",
        "expect scene Splash",
    ]


def menu_to_level_lines(mode, n):
    m = MODES[mode]
    prefs, taps = MENU_ROUTE[mode]
    lines = ["# open every level of the mode before the menu starts"] + prefs + [
        "wait 10",
        "expect scene MainMenu",
        "wait 5",
        "expect active Taptoplay",
        "tap TapToPlayButton",
        "expect active mainmenu",
        "tap PlayButton",
        "expect active ModeSelection",
    ]
    for tap, shown in taps:
        lines += [f"tap {tap}", f"expect active {shown}"]
    lines += [
        f"tap {m['prefix']}Button{n}",
        f"expect pref LevelIndex {n}",
        f"expect pref Mode {m['mode_name']}",
        "expect active Loading",
        "wait 7",
        "expect active TapToPlayPanel",
        "tap StartButton",
        "frames 2",
        f"expect scene {m['scene']}",
        f"expect active Levels/{m['prefix']}{n}",
        "expect active ObjectivePanel",
    ]
    return lines


def drive_lines(mode, n, drives):
    m = MODES[mode]
    layout = LEVELS[mode][n - 1]
    key = f"{m['scene']}/{n}"
    lines = ["# the objective panel goes after 6 seconds; then drive to the goal", "wait 6.5",
             "expect active ControllerPanel", "expect inactive ObjectivePanel"]
    if layout.get("switch"):
        car_b = f"Levels/{m['prefix']}{n}/SecondCar"
        lines += [
            "# to the switch point at a crawl, so the first car stops short of the second",
            "drive 1 0 2",
            "drive 0.15 0 5.5",
            f"expect active Levels/{m['prefix']}{n}/Goal",
            f"expect inactive Levels/{m['prefix']}{n}/SwitchPoint",
            "# control passes to the second car after 3 seconds",
            "wait 3.5",
            f"drive 1 0 {seconds_to_cover(layout['route'][0][1] - 110 + 2) + 0.5:.1f}",
        ]
    elif key in drives:
        lines += drives[key]
    else:
        total = sum(s[1] for s in layout["route"] if s[0] == "S")
        lines.append(f"drive 1 0 {seconds_to_cover(total + 2) + 0.5:.1f}")
    lines += ["brake 1",
              "expect active YouWinPanel",
              f"expect pref levelsUnlocked{mode} 9",
              f"wait {m['win_delay'] + 0.5}",
              "expect active MainPanel",
              "expect inactive YouWinPanel",
              "wait 5"]
    if n < LEVELS_PER_MODE:
        lines += ["# the next-level countdown raised the level number and reloaded the scene",
                  f"expect pref LevelIndex {n + 1}", f"expect scene {m['scene']}",
                  f"expect active Levels/{m['prefix']}{n + 1}"]
    else:
        lines += ["# after the mode's last level the level manager goes back to the menu",
                  f"expect pref LevelIndex {n}", "expect active LoadingScreen", "wait 7.5",
                  "expect scene MainMenu"]
    return lines


def level_script(mode, n, drives):
    m = MODES[mode]
    head = [f"# {m['scene']}, level {n}: from a fresh start through the menu to level {n}, "
            "driven to its goal."]
    return "\n".join(head + startup_lines() + menu_to_level_lines(mode, n) +
                     drive_lines(mode, n, drives)) + "\n"


def load_drives():
    return json.loads(DRIVES_FILE.read_text()) if DRIVES_FILE.exists() else {}


def play_scripts():
    drives = load_drives()
    out = {}
    for mode, m in MODES.items():
        for n in range(1, LEVELS_PER_MODE + 1):
            out[f"play/{m['scene']}_level{n}.qvs"] = level_script(mode, n, drives)
    out["play/playthrough.qvs"] = playthrough_script(drives)
    return out


def playthrough_script(drives):
    """The README's headless play: the consent step, the splash, the menu and the garage, two
    levels of the career mode with their coins, goals and the next-level countdown, then the
    pause menu and the way back to the main menu."""
    l1 = seconds_to_cover(LEVELS[2][0]["route"][0][1] + 2) + 0.5
    lines = f"""# Quorvane, played headless from a fresh install.
# The consent step runs first (no form is needed here), then the splash shows its logo and its
# loading view, and the main menu comes up after 10 seconds.
wait 1.5
expect scene Splash
expect active FastLogo
wait 5.2
expect inactive FastLogo
expect active Loading
wait 4.8
expect scene MainMenu
expect active MainMenuLoading
# The menu's intro loading lasts 5 seconds; then the tap-to-play panel.
wait 5
expect active Taptoplay
tap TapToPlayButton
expect active mainmenu
expect text coinText "Coins: 0"
expect pref Coins 0
# The garage's Drive button stays in the garage; the close-up view has its own way back.
expect inactive DriveButton
expect inactive CloseUpBack
tap CarCloseUpButton
expect inactive mainmenu
expect active CloseUpCamera
expect active CloseUpBack
tap CloseUpBack
expect active mainmenu
expect inactive CloseUpCamera
expect inactive CloseUpBack
# The garage: try the Brazil livery. Its 3-second countdown ends with a rewarded ad, which
# unlocks the livery for good; the choice is stored for the levels.
tap GarageButton
expect active CustomizationPanel
expect active DriveButton
# the garage's interstitial comes up; the player closes it
frames 2
close-ad
tap SkinsTab
tap LiveryBrazilButton
expect active Brazil
expect inactive DriveButton
expect pref car_materials BrazilMaterial
wait 9
expect pref Rewarded 3
expect inactive BrazilLock
expect active DriveButton
tap RimsTab
tap RimGTRButton
expect pref WheelSelection GTR
# Drive: choose the career mode and its first level.
tap DriveButton
expect active ModeSelection
expect inactive DriveButton
tap CareerModeButton
expect pref Mode PoliceCarMode
tap CareerNextButton
expect active levelselectionmenu
expect interactable CareerLevelButton1 true
expect interactable CareerLevelButton2 false
tap CareerLevelButton1
expect event "Level_Started_Mode2_1"
expect active Loading
wait 7
expect active TapToPlayPanel
tap StartButton
frames 2
expect scene GamPlayPoliceCars
expect active Levels/CareerLevel1
# Career level 1: the objective for 6 seconds, then straight down the high street.
wait 6.5
expect active ControllerPanel
drive 1 0 {l1:.1f}
brake 1
expect active YouWinPanel
expect pref levelsUnlocked2 2
expect pref Coins 100
expect event "Level_Completed_Mode2_1"
wait 6.5
expect active MainPanel
# The next level follows the 4-second countdown.
wait 5
expect pref LevelIndex 2
expect active Levels/CareerLevel2
# Career level 2: a long right-hand bend past the paint shop.
wait 6.5
""" + "\n".join(drives.get("GamPlayPoliceCars/2", [])) + """
brake 1
expect active YouWinPanel
expect pref levelsUnlocked2 3
expect pref Coins 230
# Pause on the completion panel and leave for the main menu.
tap PauseButton
expect timescale 0
expect active PauseMenu
tap HomeButton
expect active MainMenuConfirm
tap ConfirmYes
expect timescale 1
expect active LoadingScreen
wait 7.5
expect scene MainMenu
wait 5
tap TapToPlayButton
expect text coinText "Coins: 230"
tap PlayButton
tap CareerModeButton
tap CareerNextButton
expect interactable CareerLevelButton3 true
expect interactable CareerLevelButton4 false
"""
    return lines


# ----------------------------------------------------------------------------- drive tuning
# The play scripts drive each level open-loop (`drive THROTTLE STEER SECONDS`). Straight levels
# need nothing more than full throttle; for the others `--tune` finds the steering with the real
# car controller: it plays the level in the simulator a quarter second at a time, reads where the
# car got to, and steers toward a point 12 m ahead on the road (pure pursuit). The result goes to
# content/play/drives.json, which the play scripts are written from; run `--tune` again when the
# car's physics changes.

DRIVES_FILE = CONTENT / "play" / "drives.json"
TUNE_STEP = 0.25
TUNE_SPEED = 13.0  # m/s through the turns
LOOKAHEAD = 12.0


def needs_tuning(layout):
    return any(s[0] == "C" for s in layout["route"])


def sim_positions(sim, content, lines, car):
    """Runs the lines and returns the car's position after each `probe` line."""
    import subprocess
    import tempfile
    script = []
    for l in lines:
        script.append(l if l != "probe" else f"expect near {car} 0 -100 0 0")
    with tempfile.TemporaryDirectory() as tmp:
        path = Path(tmp) / "probe.qvs"
        path.write_text("\n".join(script) + "\n")
        out = subprocess.run([sim, "--content", str(content), "--data-dir", str(Path(tmp) / "d"),
                              "--fresh", str(path)], capture_output=True, text=True).stdout
    pos = [tuple(float(v) for v in m.groups()) for m in re.finditer(
        r"is at \(([-\d.]+), ([-\d.]+), ([-\d.]+)\)", out)]
    return pos, "trigger=Goal" in out


def tune_level(sim, content, mode, n):
    m = MODES[mode]
    layout = LEVELS[mode][n - 1]
    car = f"Levels/{m['prefix']}{n}/PlayerCar"
    samples, _ = trace_path(layout["route"], step=1.0)
    head = [f"pref int LevelIndex {n}", "wait 6.5"]
    drives = []
    prev, here = (0.0, 0.0), (0.0, 0.0)
    for _ in range(int(40 / TUNE_STEP)):
        heading = math.atan2(here[0] - prev[0], here[1] - prev[1]) if prev != here else 0.0
        speed = math.dist(prev, here) / TUNE_STEP
        # the nearest road point, then the point LOOKAHEAD metres further on
        i = min(range(len(samples)), key=lambda k: math.dist(samples[k][:2], here))
        tx, tz, _ = samples[min(len(samples) - 1, i + int(LOOKAHEAD))]
        alpha = math.atan2(tx - here[0], tz - here[1]) - heading
        alpha = (alpha + math.pi) % (2 * math.pi) - math.pi
        curvature = 2 * math.sin(alpha) / LOOKAHEAD
        limit = min(math.radians(32), math.atan2(2.7 * 0.9 * 9.81, max(speed, 0.1) ** 2))
        steer = max(-1.0, min(1.0, math.atan(curvature * 2.7) / limit))
        ahead = samples[i:i + 30]
        turning = any(abs(a[2] - b[2]) > 0.05 for a, b in zip(ahead, ahead[1:]))
        wanted = TUNE_SPEED if turning else TUNE_SPEED + 6
        throttle = round(max(-0.5, min(1.0, 0.15 + 0.3 * (wanted - speed))), 1)
        steer = round(steer, 2)
        drives.append(f"drive {throttle:g} {steer:g} {TUNE_STEP:g}")
        pos, won = sim_positions(sim, content, head + [l for d in drives for l in (d, "probe")],
                                 car)
        if won or not pos:
            break
        prev = pos[-2][::2] if len(pos) > 1 else (0.0, 0.0)
        here = pos[-1][::2]
    return merge_drives(drives)


def merge_drives(drives):
    """Joins runs of identical drive lines."""
    out = []
    for d in drives:
        w = d.split()
        if out and out[-1][0] == w[1] and out[-1][1] == w[2]:
            out[-1][2] += float(w[3])
        else:
            out.append([w[1], w[2], float(w[3])])
    return [f"drive {t} {s} {round(d, 3):g}" for t, s, d in out]


def tune(sim):
    import tempfile
    from concurrent.futures import ThreadPoolExecutor
    results = json.loads(DRIVES_FILE.read_text()) if DRIVES_FILE.exists() else {}
    jobs = []
    with tempfile.TemporaryDirectory() as tmp:
        for mode, m in MODES.items():
            content = Path(tmp) / m["scene"]
            content.mkdir()
            for f in ("scenes", "prefabs", "assets.json", "settings.json", "remote_config.json"):
                (content / f).symlink_to(CONTENT / f)
            (content / "build.json").write_text(json.dumps({"scenes": [m["scene"]]}))
            for n, layout in enumerate(LEVELS[mode], 1):
                if needs_tuning(layout):
                    jobs.append((mode, n, content))
        with ThreadPoolExecutor(max_workers=8) as pool:
            done = pool.map(lambda j: (j, tune_level(sim, j[2], j[0], j[1])), jobs)
            for (mode, n, _), drives in done:
                results[f"{MODES[mode]['scene']}/{n}"] = drives
                print(f"tuned {MODES[mode]['scene']} level {n}: {len(drives)} lines")
    DRIVES_FILE.parent.mkdir(parents=True, exist_ok=True)
    DRIVES_FILE.write_text(json.dumps(results, indent=1, sort_keys=True) + "\n")


# ----------------------------------------------------------------------------- writing


def dump(doc):
    return json.dumps(doc, indent=1, ensure_ascii=False) + "\n"


def all_files():
    files = {"build.json": {"scenes": BUILD}, "assets.json": assets()}
    for name, p in prefabs().items():
        files[f"prefabs/{name}.json"] = p
    files["scenes/Consent.json"] = scene_consent()
    files["scenes/Splash.json"] = scene_splash()
    files["scenes/MainMenu.json"] = scene_main_menu()
    for mode, m in MODES.items():
        files[f"scenes/{m['scene']}.json"] = scene_level(mode)
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--check", action="store_true", help="fail when the files are out of date")
    ap.add_argument("--tune", metavar="SIM", help="tune the drives of the curved levels with "
                    "this quorvane-sim binary, after writing the scenes")
    args = ap.parse_args()
    reg = Registry(ROOT)
    errors = []
    out = {}
    for path, doc in all_files().items():
        if path.endswith(".json") and path != "build.json" and path != "assets.json":
            doc = prune_and_check(doc, reg, path, errors)
        out[path] = dump(doc)
    for path, text in play_scripts().items():
        out[path] = text
    if errors:
        for e in errors:
            print("error:", e, file=sys.stderr)
        sys.exit(1)
    for t in sorted(reg.missing):
        print(f"warning: {t} is not registered yet; its components and bindings are left out",
              file=sys.stderr)
    stale = []
    for path, text in out.items():
        f = CONTENT / path
        if f.exists() and f.read_text() == text:
            continue
        stale.append(path)
        if not args.check:
            f.parent.mkdir(parents=True, exist_ok=True)
            f.write_text(text)
    if args.check and stale:
        print("out of date: " + ", ".join(stale), file=sys.stderr)
        sys.exit(1)
    print(f"{len(out)} files, {len(stale)} {'stale' if args.check else 'written'}")
    if args.tune:
        tune(args.tune)
        # the play scripts are written from the tuned drives
        for path, text in play_scripts().items():
            (CONTENT / path).write_text(text)


if __name__ == "__main__":
    main()
