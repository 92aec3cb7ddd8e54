#!/usr/bin/env node
// Builds the game-data JSON files under assets/game_data/ from the npm package `dotaconstants`.
// Run by hand when the game changes (see README.md); the output is committed.
//
//   node tools/game_data/convert_dotaconstants.mjs <dotaconstants folder> [output folder]

import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = process.argv[2];
const out = process.argv[3] ?? path.resolve(here, '../../assets/game_data');
if (!source) {
  console.error('usage: convert_dotaconstants.mjs <path to node_modules/dotaconstants> [output folder]');
  process.exit(2);
}

const read = (name) => JSON.parse(fs.readFileSync(path.join(source, 'build', name), 'utf8'));
const write = (name, value) => {
  fs.writeFileSync(path.join(out, name), JSON.stringify(value, null, 1) + '\n');
  console.log(`[game_data] wrote ${name}`);
};
// Picture paths among the app's assets. Hero, item, rank and facet pictures do not ship yet: views
// draw their own stand-in when nothing is found at the path, so real art can be dropped in without
// code changes. Role icons are small vector glyphs of our own (assets/images/roles/*.svg).
const picture = (kind, slug, ext = 'png') => `assets/images/${kind}/${slug}.${ext}`;
const slugOf = (text) => text.toLowerCase().replace(/[^a-z0-9]+/g, '_').replace(/^_+|_+$/g, '');

fs.mkdirSync(out, { recursive: true });

// Heroes: [{hero_id, hero_name, hero_icon_path}] by id.
const heroes = Object.values(read('heroes.json'))
  .map((h) => ({
    hero_id: h.id,
    hero_name: h.localized_name,
    hero_icon_path: picture('heroes', h.name.replace(/^npc_dota_hero_/, '')),
  }))
  .sort((a, b) => a.hero_id - b.hero_id);
write('hero_icons_mapped.json', heroes);

// Items: {"<id>": {name, icon_url}} in ascending id order (the lookup by name takes the first match).
const items = Object.entries(read('items.json'))
  .filter(([, item]) => Number.isInteger(item.id) && typeof item.dname === 'string' && item.dname.length > 0)
  .sort(([, a], [, b]) => a.id - b.id);
const itemMap = {};
for (const [key, item] of items) itemMap[String(item.id)] = { name: item.dname, icon_url: picture('items', key) };
// Object keys that look like integers are ordered numerically by JavaScript, which is the order wanted.
write('key_item_mapped.json', itemMap);

// Ranks: the two-digit rank tier the player statistics carry (tier and star), 80 for Immortal.
const tiers = ['Herald', 'Guardian', 'Crusader', 'Archon', 'Legend', 'Ancient', 'Divine'];
const rankNameMap = { 0: 'Uncalibrated' };
const rankIconMap = { 0: picture('ranks', 'uncalibrated') };
tiers.forEach((tier, i) => {
  for (let star = 1; star <= 5; star++) {
    const key = String((i + 1) * 10 + star);
    rankNameMap[key] = `${tier} ${star}`;
    rankIconMap[key] = picture('ranks', `${slugOf(tier)}_${star}`);
  }
});
rankNameMap[80] = 'Immortal';
rankIconMap[80] = picture('ranks', 'immortal');
write('rank_medal_data.json', { rankIconMap, rankNameMap });

// Roles: the five positions, lower case with spaces, plus support in general.
const roles = ['carry', 'mid', 'offlane', 'soft support', 'hard support', 'support'];
write('role_icons_mapped.json', Object.fromEntries(roles.map((r) => [r, picture('roles', slugOf(r), 'svg')])));

// Facets: by facet name and by facet icon name, each to the icon's picture.
const facetMap = {};
for (const hero of Object.values(read('hero_abilities.json'))) {
  for (const facet of hero.facets ?? []) {
    if (typeof facet.icon !== 'string' || facet.icon.length === 0) continue;
    const icon = picture('facets', slugOf(facet.icon));
    if (typeof facet.name === 'string' && facet.name.length > 0) facetMap[facet.name] = icon;
    facetMap[facet.icon] = icon;
  }
}
const sortedFacets = Object.fromEntries(Object.keys(facetMap).sort().map((k) => [k, facetMap[k]]));
write('facet_icons_mapped.json', sortedFacets);

fs.copyFileSync(path.join(source, 'LICENSE'), path.join(out, 'LICENSE.txt'));
const version = JSON.parse(fs.readFileSync(path.join(source, 'package.json'), 'utf8')).version;
console.log(`[game_data] from dotaconstants ${version}`);
