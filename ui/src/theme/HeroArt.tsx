export function HeroArt() {
  return (
    <svg class="qm-hero-art" viewBox="0 0 860 340" preserveAspectRatio="xMidYMax slice" aria-hidden="true">
      <rect width="860" height="340" fill="#142219" />
      <rect x="690" y="46" width="44" height="44" fill="#F2E6C4" />
      <rect x="120" y="70" width="6" height="6" fill="#ECEFE9" opacity="0.5" />
      <rect x="300" y="40" width="6" height="6" fill="#ECEFE9" opacity="0.4" />
      <rect x="520" y="90" width="6" height="6" fill="#ECEFE9" opacity="0.4" />
      <rect x="800" y="130" width="6" height="6" fill="#ECEFE9" opacity="0.3" />
      <path d="M0 230h60v-30h60v-20h80v30h60v-40h80v20h60v-30h100v40h60v-20h80v30h80v-40h60v60H0z" fill="#1B3125" />
      <path d="M0 270h80v-20h100v-30h60v20h80v-20h120v30h80v-20h100v40h80v-30h80v30h80v160H0z" fill="#21402E" />
      <path d="M0 300h140v-10h140v10h200v-14h160v14h220v40H0z" fill="#2C5A3C" />
      <rect x="610" y="226" width="40" height="44" fill="#4A3423" />
      <rect x="600" y="214" width="60" height="14" fill="#5E432C" />
      <rect x="624" y="246" width="12" height="24" fill="#F2A93B" />
    </svg>
  );
}
