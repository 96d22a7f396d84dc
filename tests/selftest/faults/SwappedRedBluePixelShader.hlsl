// The shipped pixel shader with red and blue swapped, as a shader written for
// the other byte order gives.

Texture2D sourceImage : register(t0);
SamplerState sourceSampler : register(s0);

float4 main(float4 position : SV_Position, float2 texCoord : TEXCOORD0) : SV_Target
{
    return sourceImage.Sample(sourceSampler, texCoord).bgra;
}
