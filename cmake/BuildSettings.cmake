# Build settings compiled into one generated header (qm/build_settings.hpp).
set(QM_VERSION_STRING "0.1.0" CACHE STRING "Launcher version carried in the user agent")
set(QM_DOWNLOAD_MIRRORS "" CACHE STRING
    "Download mirror rules: PREFIX=ALT|ALT;PREFIX=ALT (URL prefixes beginning http:// or https://)")
set(QM_ADOPTIUM_BASE "https://api.adoptium.net" CACHE STRING
    "Origin of the Adoptium assets API (Java runtimes)")
set(QM_GAME_MANIFEST_BASE "https://piston-meta.mojang.com" CACHE STRING
    "Origin of the game maker's version manifest service")
set(QM_GAME_ASSETS_BASE "https://resources.download.minecraft.net" CACHE STRING
    "Origin of the game maker's asset object service, without a path")
set(QM_FABRIC_META_BASE "https://meta.fabricmc.net/v2" CACHE STRING
    "Base address of the Fabric metadata service, ending in its interface version /v2")
set(QM_QUILT_META_BASE "https://meta.quiltmc.org/v3" CACHE STRING
    "Base address of the Quilt metadata service, ending in its interface version /v3")
set(QM_FORGE_MAVEN_BASE "https://maven.minecraftforge.net" CACHE STRING
    "Root of the Forge Maven repository, no trailing /")
set(QM_NEOFORGE_MAVEN_BASE "https://maven.neoforged.net" CACHE STRING
    "Root of the NeoForge Maven repository, no trailing / (releases live below /releases)")
set(QM_API_DEFAULT_BASE "https://api.quillmarsh.net" CACHE STRING
    "The community API's default base address: https:// and the API host, no path, no trailing /")
set(QM_API_BASE_URLS "" CACHE STRING
    "Further community API base addresses, comma-separated, tried after the default in this order")
# Self-update. The key below is a development key; a release build sets its own.
set(QM_UPDATE_ENDPOINT "https://downloads.quillmarsh.net/launcher/latest.json" CACHE STRING
    "The self-update manifest: https:// on the download server, path /launcher/latest.json")
set(QM_UPDATE_PORTABLE_URL "https://downloads.quillmarsh.net/launcher/Quillmarsh_x64-portable.exe" CACHE STRING
    "The portable build the UI opens in the browser: path /launcher/Quillmarsh_x64-portable.exe")
set(QM_UPDATE_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgODkzQTI2M0E5OTU0NkQ0MApSV1JBYlZTWk9pWTZpWkcwNCszOGxvT29qc3gxTTY4ekVaSklYUjErdXo2M1g0Nk5jUjhHRVFZYgo="
    CACHE STRING "Update-signing key: base64 of a minisign public-key file (152 characters); empty turns self-update off")
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.hpp.in
               ${CMAKE_BINARY_DIR}/generated/qm/build_settings.hpp @ONLY)
add_library(qm_build_settings INTERFACE)
target_include_directories(qm_build_settings INTERFACE ${CMAKE_BINARY_DIR}/generated)
